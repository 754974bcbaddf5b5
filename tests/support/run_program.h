// A program run from outside as the shell runs it, for the tests of the
// development tools: its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct RunResult {
    int status;   // the exit status; -1 when the program did not exit
    std::string out, err;
};

// `s` as one shell word.
inline std::string shell_quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `program` with `args`, each passed as one word. Its standard output
// and error pass through files in `dir`; its standard input is `input` when
// given (through a file there too), else the test's own.
inline RunResult run_program(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                             const std::string *input = nullptr) {
    std::string cmd = shell_quoted(program);
    for (const std::string &a : args) cmd += " " + shell_quoted(a);
    const std::string out = dir + "/stdout", err = dir + "/stderr";
    if (input) {
        const std::string in = dir + "/stdin";
        if (!write_file(in, Bytes(input->begin(), input->end()))) return {-1, "", "cannot write " + in};
        cmd += " <" + shell_quoted(in);
    }
    cmd += " >" + shell_quoted(out) + " 2>" + shell_quoted(err);
    const int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes o = read_file(out), e = read_file(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}
