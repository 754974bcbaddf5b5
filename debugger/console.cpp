/*
 * Turns a stream of input bytes into single keys and hexadecimal numbers, and holds the terminal
 * in unbuffered mode meanwhile. Bytes pass from read_byte through read_char, which folds line
 * ends, to read_key and read_hex_line, so both continue from the same position and line state. The
 * terminal modes and saved signal actions sit at file level because the signal handlers and the
 * exit hook get no object to work on.
 */
#include "debugger/console.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int DebugConsole::read_char() {
    for (;;) {
        const int c = read_byte();
        // The LF of a CR LF is dropped on the next read, not awaited after the CR, so a lone CR
        // returns at once.
        if (c == '\n' && after_cr_) {
            after_cr_ = false;
            continue;
        }
        after_cr_ = c == '\r';
        at_line_start_ = c == '\r' || c == '\n';
        return at_line_start_ ? ENTER : c;
    }
}

int DebugConsole::read_key() {
    for (;;) {
        // Sampled first, as read_char overwrites the flag. The script "s\n\nb" gives s, ENTER, b:
        // the first line end follows s and is skipped, the second ends an empty line.
        const bool empty_line = at_line_start_;
        const int c = read_char();
        if (c == ENTER && input_ == Input::script && !empty_line) continue;
        return c;
    }
}

bool DebugConsole::read_hex_line(uint32_t &value) {
    char line[80];
    size_t length = 0;
    bool too_long = false;
    for (;;) {
        const int c = read_char();
        if (c == ENTER || c == END) break;
        if (c == '\b' || c == 0x7F) {
            if (length > 0) {
                --length;
                write("\b \b");
            }
        } else if (c >= 0x20 && c < 0x7F) {
            // Keeps one place for the closing zero, so 79 characters fit. One more makes the line
            // fail, even if backspaces shorten it afterwards.
            if (length + 1 < sizeof line) {
                line[length++] = static_cast<char>(c);
                const char echo[2] = {static_cast<char>(c), '\0'};
                write(echo);
            } else {
                too_long = true;
            }
        }
    }
    write("\r\n");
    line[length] = '\0';
    if (too_long) return false;

    const char *p = line;
    while (*p == ' ') ++p;
    // The prefix is skipped only before a hex digit, so a bare "0x" stops at the x and is
    // rejected.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    uint32_t v = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        // Setting bit 5 folds capitals: 'B' (0x42) becomes 0x62, less 0x61 plus 10 gives 11.
        const int d = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    while (*p == ' ') ++p;
    if (*p != '\0') return false;
    value = v;
    return true;
}

// ------------------------------------------------------------- the terminal

namespace {

// What the signal handlers need, so they touch nothing but these and
// async-signal-safe calls.
struct termios cooked_mode, raw_mode;
volatile sig_atomic_t terminal_raw = 0;

constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE};
struct sigaction previous_actions[sizeof ending_signals / sizeof ending_signals[0]];
struct sigaction previous_stop_action;

void restore_terminal() {
    if (terminal_raw) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &cooked_mode);
        terminal_raw = 0;
    }
}

void make_terminal_raw() {
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_mode) == 0) terminal_raw = 1;
}

// Puts the terminal back and dies of the signal as if it had not been caught.
void on_ending_signal(int sig) {
    restore_terminal();
    // The signal is blocked while its handler runs, so the raised one takes its default action on
    // return.
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_stop_signal(int) {
    const int saved_errno = errno;
    restore_terminal();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    // Without this the raised stop would stay pending until the handler returns, after the
    // terminal had been made raw again.
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Resumed: the shell has had the terminal meanwhile.
    struct sigaction again {};
    again.sa_handler = on_stop_signal;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    make_terminal_raw();
    errno = saved_errno;
}

void restore_at_exit() { restore_terminal(); }

}  // namespace

StdioConsole::StdioConsole() : DebugConsole(isatty(STDIN_FILENO) ? Input::keys : Input::script) {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &cooked_mode) != 0) return;
    raw_mode = cooked_mode;
    // Keys arrive one at a time and unechoed; Ctrl-C and the other signal
    // keys keep working, and the output keeps its line-end translation.
    raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;

    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i)
        sigaction(ending_signals[i], &action, &previous_actions[i]);
    action.sa_handler = on_stop_signal;
    sigaction(SIGTSTP, &action, &previous_stop_action);
    // The handlers are in place before the mode changes, so an ending signal cannot leave the
    // terminal raw.
    terminal_ = true;
    make_terminal_raw();
}

StdioConsole::~StdioConsole() {
    std::fflush(stdout);
    if (!terminal_) return;
    restore_terminal();
    for (size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i)
        sigaction(ending_signals[i], &previous_actions[i], nullptr);
    sigaction(SIGTSTP, &previous_stop_action, nullptr);
}

void StdioConsole::write(const char *text) { std::fputs(text, stdout); }

int StdioConsole::read_byte() {
    if (pos_ == size_) {
        // What was written must be seen before the program waits for a key.
        std::fflush(stdout);
        ssize_t n;
        do {
            // A handled Ctrl-Z can interrupt the read, which is then retried rather than taken as
            // the end of input.
            n = read(STDIN_FILENO, buffer_, sizeof buffer_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return END;
        size_ = static_cast<int>(n);
        pos_ = 0;
    }
    // The bytes are unsigned, so 0xFF comes out as 255 and not as END.
    return buffer_[pos_++];
}
