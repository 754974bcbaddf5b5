// orvix-debug end to end: on a pseudo-terminal as a user types at it, on
// piped input, and with bad command lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

// A loop that counts A up from 5, at 0x8000.
const Bytes program = {0x3E, 0x05,     // 8000 LD A,05
                       0x3C,           // 8002 INC A
                       0x00,           // 8003 NOP
                       0x18, 0xFC};    // 8004 JR 8002

// orvix-debug with a pseudo-terminal for its standard input and output.
// The test keeps the terminal's other end open too, so that it can see the
// terminal's mode while the program runs and after it has gone.
class Terminal {
public:
    explicit Terminal(const std::vector<std::string> &args) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        tcgetattr(slave_, &initial);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
            close(master_);
            close(slave_);
            std::vector<char *> argv{const_cast<char *>(ORVIX_DEBUG)};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(ORVIX_DEBUG, argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program shows until `text` appears after what earlier
    // waits have seen, or the time is up.
    bool wait_for(const std::string &text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const size_t at = shown.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) return false;
            shown.append(chunk, static_cast<size_t>(n));
        }
    }

    void type(const std::string &keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

    // The wait status, once the program has ended; -1 if it does not.
    int wait_exit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            // Keep the output flowing so the program never blocks on it.
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char chunk[4096];
                const ssize_t n = read(master_, chunk, sizeof chunk);
                if (n > 0) shown.append(chunk, static_cast<size_t>(n));
            }
        }
        exited_ = true;
        return status;
    }

    termios mode() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    termios initial{};
    std::string shown;

private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    size_t seen_ = 0;
};

bool same_mode(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class OrvixDebug : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string bin_option;

    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        ASSERT_TRUE(write_file(scratch.at("loop.bin"), program));
        bin_option = "8000=" + scratch.at("loop.bin");
    }

    // Runs orvix-debug with `input` piped in.
    RunResult run(const std::vector<std::string> &args, const std::string &input) const {
        return run_program(ORVIX_DEBUG, args, scratch.path, &input);
    }
};

TEST_F(OrvixDebug, TakesKeysOnATerminalAndGivesItBackAsItWas) {
    Terminal term({"--bin", bin_option});
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.wait_for("  8000  3E 05       LD   A,05")) << term.shown;
    ASSERT_TRUE(term.wait_for("> ")) << term.shown;
    // Waiting for a key: no line editing, no echo.
    EXPECT_EQ(term.mode().c_lflag & (ICANON | ECHO), 0u);

    term.type("t");
    ASSERT_TRUE(term.wait_for("  8002  3C          INC  A")) << term.shown;
    // Return on a terminal sends CR.
    term.type("b8003\r");
    ASSERT_TRUE(term.wait_for("> b 8003")) << term.shown;
    term.type("g");
    ASSERT_TRUE(term.wait_for("AF:0600")) << term.shown;
    ASSERT_TRUE(term.wait_for("  8003  00          NOP")) << term.shown;
    term.type("\r");   // Return after g traces
    ASSERT_TRUE(term.wait_for("> t")) << term.shown;
    ASSERT_TRUE(term.wait_for("  8004  18 FC       JR   8002")) << term.shown;
    term.type("q");
    ASSERT_TRUE(term.wait_for("quit..")) << term.shown;
    const int status = term.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_mode(term.mode(), term.initial));
}

TEST_F(OrvixDebug, GivesTheTerminalBackWhenKilled) {
    struct Case {
        const char *how;
        int signal;
        const char *keys;   // typed to raise it, or null to send it
    } cases[] = {
        {"Ctrl-C", SIGINT, "\x03"},
        {"SIGTERM", SIGTERM, nullptr},
        {"SIGHUP", SIGHUP, nullptr},
    };
    for (const Case &c : cases) {
        Terminal term({"--bin", bin_option});
        ASSERT_TRUE(term.started());
        ASSERT_TRUE(term.wait_for("> ")) << term.shown;
        ASSERT_FALSE(same_mode(term.mode(), term.initial)) << c.how;
        if (c.keys)
            term.type(c.keys);
        else
            kill(term.pid(), c.signal);
        const int status = term.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << c.how << ": " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.how;
        EXPECT_TRUE(same_mode(term.mode(), term.initial)) << c.how;
    }
}

TEST_F(OrvixDebug, ReadsPipedInputInOrderAndEndsWithIt) {
    // Each g runs a frame of the real machine; the typed-ahead number after b
    // is not lost between the keys.
    const RunResult r = run({"--bin", bin_option}, "gb8003\ngggg");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("> b 8003\r\n> g\r\n"), std::string::npos) << r.out;
    const std::string end = "\r\n  8003  00          NOP\r\n> quit..\r\n";
    ASSERT_GT(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
}

// The register dump of the loop program: every other register is zero.
std::string registers(unsigned af, unsigned ir) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "  AF:%04X BC:0000 DE:0000 HL:0000 IR:%04X IX:0000 IY:0000 SP:0000  ........\r\n"
                  "' AF:0000 BC:0000 DE:0000 HL:0000 IFF1:0\r\n\r\n",
                  af, ir);
    return text;
}

// A memory dump row of zeros.
std::string zero_row(unsigned address) {
    char text[16];
    std::snprintf(text, sizeof text, "  %04X  ", address);
    std::string row = text;
    for (int i = 0; i < 16; ++i) row += "00 ";
    return row + "  ................\r\n";
}

TEST_F(OrvixDebug, ReadsAScriptACommandToALineWithAnEmptyLineRepeating) {
    const std::string entry =
        "Z80 Debugger entered..\r\n\r\n" + registers(0, 0) + "  8000  3E 05       LD   A,05\r\n";
    const std::string trace = "> t\r\n" + registers(0x0500, 1) + "  8002  3C          INC  A\r\n";
    const std::string trace_again = "> t\r\n" + registers(0x0600, 2) + "  8003  00          NOP\r\n";
    const std::string list = "> d\r\n"
                             "  8000  3E 05       LD   A,05\r\n"
                             "  8002  3C          INC  A\r\n"
                             "  8003  00          NOP\r\n"
                             "  8004  18 FC       JR   8002\r\n"
                             "  8006  00          NOP\r\n"
                             "  8007  00          NOP\r\n"
                             "  8008  00          NOP\r\n"
                             "  8009  00          NOP\r\n";
    // To the breakpoint, and an empty line after g traces.
    const std::string go = "> b 8003\r\n> g\r\n" + registers(0x0600, 2) + "  8003  00          NOP\r\n> t\r\n" +
                           registers(0x0600, 3) + "  8004  18 FC       JR   8002\r\n";
    std::string dump = "> m 7ff0\r\n" + zero_row(0x7FF0) +
                       "  8000  3E 05 3C 00 18 FC 00 00 00 00 00 00 00 00 00 00   >.<.............\r\n";
    for (unsigned a = 0x8010; a <= 0x8060; a += 0x10) dump += zero_row(a);
    dump += "> m \r\n";
    for (unsigned a = 0x8070; a <= 0x80E0; a += 0x10) dump += zero_row(a);
    const std::string quit = "> quit..\r\n";

    struct Case {
        const char *script;
        std::string shown;   // after the entry text
    } cases[] = {
        {"t\nq\n", trace + quit},
        {"t\nq", trace + quit},
        {"r\nd\n", "> r\r\n" + registers(0, 0) + list + quit},
        {"r\nd", "> r\r\n" + registers(0, 0) + list + quit},
        // The first empty line repeats the t that ENTER starts with.
        {"\n\nq\n", trace + trace_again + quit},
        {"t\n\n", trace + trace_again + quit},
        {"b8003\ng\n\nq\n", go + quit},
        {"b8003\r\ng\r\n\r\nq\r\n", go + quit},
        {"b8003\rg\r\rq\r", go + quit},
        {"m7ff0\n\nq\n", dump + quit},
        // A line that is no number is consumed whole, its line end with it.
        {"bzz\nt\n", "> b zz\r\n  not a hexadecimal number\r\n" + trace + quit},
    };
    for (const Case &c : cases) {
        const std::string script = ::testing::PrintToString(std::string(c.script));
        const RunResult r = run({"--bin", bin_option}, c.script);
        EXPECT_EQ(r.status, 0) << script << r.err;
        EXPECT_EQ(r.err, "") << script;
        EXPECT_EQ(r.out, entry + c.shown) << script;
    }
}

TEST_F(OrvixDebug, ShowsTheSystemRomWhereItIsPagedIn) {
    Bytes rom(0x8000);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(write_file(scratch.at("system.rom"), rom));
    const RunResult r = run({"--rom", scratch.at("system.rom"), "--model", "0"}, "m0\nq");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  0000  01 08 0F 16 1D 24 2B 32 39 40 47 4E 55 5C 63 6A   .....$+29@GNU\\cj\r\n"),
              std::string::npos)
        << r.out;
}

TEST_F(OrvixDebug, BadInvocationsFailWithAMessage) {
    const std::string bin = scratch.at("loop.bin");
    // Neither waited on nor read: a FIFO without a writer, an endless device.
    const std::string fifo = scratch.at("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "--rom FILE or --bin ADDR=FILE is required"},
        {{"--bin", "8000"}, "--bin wants ADDR=FILE"},
        {{"--bin", "8000="}, "--bin wants ADDR=FILE"},
        {{"--bin", "G000=" + bin}, "--bin wants a hexadecimal number from 0 to FFFF"},
        {{"--bin", "10000=" + bin}, "--bin wants a hexadecimal number from 0 to FFFF"},
        {{"--bin", "8000=" + scratch.at("missing.bin")}, "cannot read binary"},
        {{"--bin", "FFFC=" + bin}, "holds 6 bytes, more than fit from FFFC to FFFF"},
        {{"--bin", bin_option, "--model", "3"}, "--model wants a number from 0 to 2"},
        {{"--bin", bin_option, "--frames", "3"}, "unknown option '--frames'"},
        {{"--bin", "8000=" + fifo}, "binary '" + fifo + "' is not a regular file"},
        {{"--bin", "0=/dev/zero"}, "binary '/dev/zero' is not a regular file"},
        {{"--bin", "0=" + scratch.path}, "binary '" + scratch.path + "' is not a regular file"},
        {{"--rom", fifo}, "system ROM '" + fifo + "' is not a regular file"},
        {{"--bin", bin_option, "--upper", "7=/dev/zero"}, "expansion ROM '/dev/zero' is not a regular file"},
        {{"--bin", bin_option, "--disk-a", fifo}, "disk image '" + fifo + "' is not a regular file"},
        {{"--bin", bin_option, "--sna", fifo}, "snapshot '" + fifo + "' is not a regular file"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"60", ORVIX_DEBUG};   // under a time limit, lest a case block
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string input = "q";
        const RunResult r = run_program("timeout", args, scratch.path, &input);
        std::string shown;
        for (const auto &a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.err.rfind("orvix-debug: ", 0), 0u) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
}

}  // namespace
