// The real program under a private X server, driven as a user drives it: an
// Xvfb of its own on a free display, the program started in a start directory
// of the caller's, xdotool for the keys and the mouse (each key and button
// held about 0.1 s), and screenshots of the whole screen. Used by the
// end-to-end tests and the front end's benchmark; it needs no test framework.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace app {

// How long any one step may take before a test gives up on it; a loaded
// machine makes the steps slow, not wrong.
constexpr int kStepDeadlineMs = 60000;

// Asks done() every interval_ms until it holds; false once deadline_ms passed.
bool wait_until(const std::function<bool()> &done, int deadline_ms = kStepDeadlineMs, int interval_ms = 20);

struct Rgb {
    uint8_t r, g, b;
};

// A colour of the program's palette (components 0-63) as the 24-bit screen
// shows it, and whether two colours are that one within rounding.
Rgb screen_colour(uint8_t r6, uint8_t g6, uint8_t b6);
bool same_colour(Rgb a, Rgb b);

struct Shot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const;
    bool is(int x, int y, Rgb c) const { return same_colour(at(x, y), c); }
};

class XServer {
public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer() { stop(); }

    // Starts Xvfb on a display it picks itself, with one screen of
    // width x height at 24 bits, and connects to it; false when it cannot.
    bool start(int width, int height);
    void stop();

    const std::string &display() const { return display_; }
    Display *connection() const { return connection_; }
    // The whole screen, or one pixel of it.
    Shot shot() const;
    Rgb pixel(int x, int y) const;

    // Runs "xdotool <args>" against this server; true when it succeeded.
    bool xdotool(const std::string &args) const;
    // A key (X key name) down, held 0.1 s, up.
    bool hold_key(const std::string &key) const;
    // Asks the top-level window named `name` to close, as a window manager's
    // close button does (WM_DELETE_WINDOW).
    bool close_window(const std::string &name) const;
    // Ends the connection of the program that made that window, as a window
    // manager's kill or xkill does (XKillClient); true once the server has
    // done it.
    bool kill_window(const std::string &name) const;

private:
    pid_t pid_ = -1;
    std::string display_;
    Display *connection_ = nullptr;
    int width_ = 0, height_ = 0;
};

// One run of a program with its start directory, its environment changed by
// `env` ("NAME=value", or "NAME" alone to remove it), stdout and stderr into
// files of the start directory.
class Run {
public:
    Run() = default;
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() { kill_now(); }

    bool start(const std::string &program, const std::string &dir, const std::vector<std::string> &env);
    // Waits for the end; the exit status, or -1 when it did not end in time
    // or died of a signal.
    int wait(int deadline_ms = kStepDeadlineMs);
    bool ended();
    void kill_now();
    pid_t pid() const { return pid_; }
    // What it wrote to stderr so far, line by line.
    std::vector<std::string> stderr_lines() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string dir_;
};

// 16-bit PCM samples of one channel of a WAV file as far as it is written
// (the header's sizes are not trusted: the writer may still be at work);
// empty when the file holds no complete header. `channels` and `rate` are
// set from the header.
std::vector<int16_t> wav_channel(const std::string &path, int channel, int *channels, int *rate);

// The period of the tone in samples: the median distance between rising
// crossings of the mean; 0 without two crossings.
double tone_period(const std::vector<int16_t> &samples);

}  // namespace app
