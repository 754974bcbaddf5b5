// The debugger's console: text out, keys in one at a time without echo, and
// hexadecimal numbers typed as a line. Keys and numbers come from one stream
// of input bytes, so that input typed or piped ahead is taken in order and
// never lost between the two.
#pragma once

#include <cstdint>

class DebugConsole {
public:
    static constexpr int ENTER = '\r';   // Return, or an empty line of a script
    static constexpr int END = -1;       // the input has ended

    // Where the input comes from. Keys typed at a terminal are commands one
    // by one and Return is ENTER. A script is written a command to a line,
    // so a line end after a command only ends its line; an empty line is
    // ENTER, as Return alone is at the keyboard. A line end is CR, LF or
    // CR LF either way, and the number after b or m ends at its line end.
    enum class Input { keys, script };

    explicit DebugConsole(Input input = Input::keys) : input_(input) {}
    virtual ~DebugConsole() = default;
    virtual void write(const char *text) = 0;

    // The next key, not echoed.
    int read_key();
    // Reads a line up to its end, echoing it as typed (a backspace takes
    // back the last character), and parses it as a hexadecimal number:
    // optional blanks, an optional 0x, hex digits, optional blanks. Anything
    // else leaves `value` alone and returns false; either way the whole line
    // is consumed. Digits beyond eight keep the low 32 bits.
    bool read_hex_line(uint32_t &value);

protected:
    // The next input byte, or END.
    virtual int read_byte() = 0;

private:
    // The next character, with any line end as ENTER.
    int read_char();

    const Input input_;
    bool after_cr_ = false;
    bool at_line_start_ = true;   // nothing read yet on this line
};

// The process's standard input and output: keys when standard input is a
// terminal, else a script. The terminal is switched to unbuffered input
// without echo for the console's life and put back as it was on every way
// out: the destructor, exit(), and the signals that end a process from the
// terminal or from outside (SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE).
// Ctrl-Z gives the shell its terminal back and takes it again on resuming.
// One instance at a time.
class StdioConsole : public DebugConsole {
public:
    StdioConsole();
    ~StdioConsole() override;
    StdioConsole(const StdioConsole &) = delete;
    StdioConsole &operator=(const StdioConsole &) = delete;

    void write(const char *text) override;

protected:
    int read_byte() override;

private:
    unsigned char buffer_[4096];
    int size_ = 0, pos_ = 0;
    bool terminal_ = false;   // standard input is a terminal, taken over
};
