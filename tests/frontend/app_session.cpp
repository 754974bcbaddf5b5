/*
 * Runs a program from outside on a virtual X server of its own and examines what it shows and
 * plays. XServer starts Xvfb and keeps one Xlib connection for screenshots, pixels and closing
 * windows; input goes through the xdotool command instead. Run starts the program as a child
 * process, reaps it and gives its exit status and error output. XServer::start must succeed before
 * the calls that use the connection. The sound functions work in sequence: wav_channel extracts
 * one channel's samples, and tone_period measures the period of the tone in them.
 */
#include "app_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/support/files.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

int ms_since(Clock::time_point t) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The library shows a palette component v (0-63) as v * 255 / 63, rounded.
uint8_t scale6(uint8_t v) { return uint8_t((v * 255 + 31) / 63); }

Rgb rgb_of(XImage *image, int x, int y) {
    const unsigned long p = XGetPixel(image, x, y);
    auto channel = [p](unsigned long mask) {
        unsigned shift = 0;
        // Moves the mask down to bit 0 and counts the steps, then scales the field to 0-255. For a
        // mask of 0xF800 the shift is 11 and the mask becomes 31, so a field of 31 gives 255. An
        // empty mask gives 0, with 1 as the divisor.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return uint8_t(((p >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    return {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
}

// The first top-level window titled `name`, or 0.
Window top_level_named(Display *connection, const std::string &name) {
    Window root = DefaultRootWindow(connection), parent, *children = nullptr, found = 0;
    unsigned count = 0;
    // Only direct children of the root are searched, so a window that a window manager has put
    // inside a frame is not found.
    if (!XQueryTree(connection, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char *title = nullptr;
        if (!XFetchName(connection, children[i], &title) || !title) continue;
        if (name == title) found = children[i];
        XFree(title);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

// The condition is tested before the deadline, so it is tried at least once even with a deadline
// of 0, and once more after the last sleep.
bool wait_until(const std::function<bool()> &done, int deadline_ms, int interval_ms) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        if (done()) return true;
        if (ms_since(start) >= deadline_ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
    }
}

Rgb screen_colour(uint8_t r6, uint8_t g6, uint8_t b6) { return {scale6(r6), scale6(g6), scale6(b6)}; }

bool same_colour(Rgb a, Rgb b) {
    // Neighbouring 6-bit levels are 4 or 5 apart once scaled, so a difference of one level can
    // pass, while two levels, at least 8, cannot.
    auto near = [](uint8_t x, uint8_t y) { return std::abs(int(x) - int(y)) <= 4; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

Rgb Shot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
    return pixels[size_t(y) * width + x];
}

// Xvfb picks a free display number itself and writes it to the pipe, so servers running side by
// side do not clash. The digits 9, 9 and a newline make the display ":99".
bool XServer::start(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // -noreset: the server stays as it is when a client leaves, so the
        // next connection is never turned away by a reset.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // The parent's copy of the write end has to go, or a server that dies early would never show
    // as end of file and the loop would run to its deadline.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return false;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    const Clock::time_point start = Clock::now();
    while (ms_since(start) < kStepDeadlineMs) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stop();
        return false;
    }
    display_ = ":" + number;
    connection_ = XOpenDisplay(display_.c_str());
    width_ = width;
    height_ = height;
    if (!connection_) stop();
    return connection_ != nullptr;
}

void XServer::stop() {
    // Closed before the server is stopped, since Xlib ends the whole process when it finds a
    // connection broken.
    if (connection_) XCloseDisplay(connection_);
    connection_ = nullptr;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

Shot XServer::shot() const {
    Shot s;
    XImage *image = XGetImage(connection_, DefaultRootWindow(connection_), 0, 0, unsigned(width_),
                              unsigned(height_), AllPlanes, ZPixmap);
    if (!image) return s;
    s.width = width_;
    s.height = height_;
    s.pixels.resize(size_t(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) s.pixels[size_t(y) * width_ + x] = rgb_of(image, x, y);
    XDestroyImage(image);
    return s;
}

// Fetches a single pixel, far less work than a full shot when polling. The point must be on the
// screen: unlike Shot::at, X raises an error for one outside, which by default ends the process.
Rgb XServer::pixel(int x, int y) const {
    XImage *image = XGetImage(connection_, DefaultRootWindow(connection_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {0, 0, 0};
    const Rgb c = rgb_of(image, 0, 0);
    XDestroyImage(image);
    return c;
}

bool XServer::xdotool(const std::string &args) const {
    // The arguments pass through a shell, so the caller must quote any special characters in them.
    const std::string cmd = "DISPLAY=" + display_ + " timeout 60 xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

bool XServer::hold_key(const std::string &key) const {
    return xdotool("keydown " + key + " sleep 0.1 keyup " + key);
}

// Asks the program to close as a window manager would, leaving it to do so itself. True means that
// the message was sent, not that the window has gone.
bool XServer::close_window(const std::string &name) const {
    const Window w = top_level_named(connection_, name);
    if (!w) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection_, w, False, NoEventMask, &e) != 0;
    XFlush(connection_);
    return sent;
}

bool XServer::kill_window(const std::string &name) const {
    const Window w = top_level_named(connection_, name);
    if (!w) return false;
    XKillClient(connection_, w);
    // Done at the server once it answers.
    XSync(connection_, False);
    return true;
}

// An entry "A=1" sets A, "A=" makes it empty and "A" alone removes it. The directory is changed
// first, so the output files land there and a relative program path is looked up from there. True
// means only that the fork worked; a program that cannot be executed ends with status 127.
bool Run::start(const std::string &program, const std::string &dir, const std::vector<std::string> &env) {
    dir_ = dir;
    status_ = -1;
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const std::string &e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid_ > 0;
}

bool Run::ended() {
    if (pid_ <= 0) return true;
    int status;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return false;
    // A program ended by a signal gives -1. Clearing pid_ stops a later call from waiting for a
    // child already reaped, and status_ keeps its value.
    status_ = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return true;
}

// Returns -1 both at the deadline and after an abnormal end; at the deadline the program is still
// running.
int Run::wait(int deadline_ms) {
    if (!wait_until([this] { return ended(); }, deadline_ms, 10)) return -1;
    return status_;
}

void Run::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<std::string> Run::stderr_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ + "/stderr.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<int16_t> wav_channel(const std::string &path, int channel, int *channels, int *rate) {
    const Bytes data = read_file(path);
    std::vector<int16_t> out;
    if (data.size() < 44 || std::memcmp(data.data(), "RIFF", 4) != 0) return out;
    auto le16 = [&](size_t at) { return unsigned(data[at] | data[at + 1] << 8); };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    // The chunks after "WAVE": "fmt " first, then "data".
    size_t pos = 12, samples_at = 0;
    unsigned bits = 0, count = 0;
    while (pos + 8 <= data.size()) {
        const unsigned size = le32(pos + 4);
        if (std::memcmp(&data[pos], "fmt ", 4) == 0 && pos + 24 <= data.size()) {
            count = le16(pos + 10);
            *rate = int(le32(pos + 12));
            bits = le16(pos + 22);
        } else if (std::memcmp(&data[pos], "data", 4) == 0) {
            samples_at = pos + 8;
            break;
        }
        pos += 8 + size;
    }
    *channels = int(count);
    if (!samples_at || !count || (bits != 8 && bits != 16) || channel >= int(count)) return out;
    const size_t frame = count * bits / 8;
    // In 16-bit stereo a frame is 4 bytes, so channel 1 starts 2 bytes in. Samples are read to the
    // end of the file, whatever size the chunk declares. 8-bit samples are unsigned around 128:
    // 128 becomes 0 and 255 becomes 32512.
    for (size_t at = samples_at + channel * (bits / 8); at + bits / 8 <= data.size(); at += frame)
        out.push_back(bits == 16 ? int16_t(le16(at)) : int16_t((int(data[at]) - 128) << 8));
    return out;
}

// Measures the distance between upward crossings of the mean, so a constant offset does not
// matter. Fewer than two crossings give 0. Gaps of 100, 101, 100 and 37 have the median 100; 37 is
// outside 80 to 120, and the rest average 100.33.
double tone_period(const std::vector<int16_t> &samples) {
    if (samples.empty()) return 0;
    double mean = 0;
    for (int16_t s : samples) mean += s;
    mean /= double(samples.size());
    std::vector<size_t> rising;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < mean && samples[i] >= mean) rising.push_back(i);
    if (rising.size() < 2) return 0;
    std::vector<size_t> gaps;
    for (size_t i = 1; i < rising.size(); ++i) gaps.push_back(rising[i] - rising[i - 1]);
    std::vector<size_t> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    // The gaps near the median, averaged: a period that is not a whole number
    // of samples alternates between its neighbours, and a jump in the stream
    // makes one odd gap that is left out.
    const double median = double(sorted[sorted.size() / 2]);
    double sum = 0;
    int n = 0;
    for (size_t g : gaps)
        if (g >= 0.8 * median && g <= 1.2 * median) {
            sum += double(g);
            ++n;
        }
    return n ? sum / n : median;
}

}  // namespace app
