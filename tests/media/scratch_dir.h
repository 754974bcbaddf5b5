// A private directory under /tmp for one test, removed with everything in it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct ScratchDir {
    std::string path;   // ends without '/'

    ScratchDir() {
        char name[] = "/tmp/orvix-test-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string at(const std::string &name) const { return path + "/" + name; }

    // Every name below the directory, relative to it, sorted.
    std::vector<std::string> contents() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            names.push_back(std::filesystem::relative(it->path(), path, ec).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
