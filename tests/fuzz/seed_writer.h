// The command line of every seed writer:  TOOL DIR...  writes each seed into
// every DIR.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

using Seeds = std::vector<std::pair<std::string, Bytes>>;

inline int write_seeds(const char *tool, int argc, char **argv, const Seeds &seeds) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR...\n", tool);
        return 2;
    }
    for (int d = 1; d < argc; ++d)
        for (const auto &[name, bytes] : seeds)
            if (!write_file(std::string(argv[d]) + "/" + name, bytes)) {
                std::fprintf(stderr, "%s: cannot write %s/%s\n", tool, argv[d], name.c_str());
                return 1;
            }
    return 0;
}
