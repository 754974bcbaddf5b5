// The documented-flags Z80 exerciser, run on the bare core. Its groups print
// "OK" or "ERROR" with the CRC found; only the DAA group may fail, because
// this machine's DAA forms H and C by its own rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/core/cpm_machine.h"
#include "tests/support/files.h"

namespace {

TEST(Zexdoc, EveryGroupPassesExceptTheDecimalAdjustGroup) {
    std::vector<uint8_t> program = read_file(ORVIX_TESTDATA_DIR "/zex/zexdoc.com");
    if (program.empty()) GTEST_SKIP() << "zexdoc.com is not in the test data";

    std::set<std::string> passed, failed;
    bool complete = false;
    CpmResult r = cpm_run(program, 80'000'000'000ull, [&](const std::string &line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        size_t dots = line.find("....");
        if (dots != std::string::npos) {
            std::string group = line.substr(0, dots);
            if (line.find("OK", dots) != std::string::npos) passed.insert(group);
            else if (line.find("ERROR", dots) != std::string::npos) failed.insert(group);
        }
        if (line.find("Tests complete") != std::string::npos) complete = true;
    });
    std::printf("%llu T-states, %llu instructions in %.1f s\n", static_cast<unsigned long long>(r.tstates),
                static_cast<unsigned long long>(r.instructions), r.seconds);

    ASSERT_TRUE(r.finished) << "the exerciser did not return to CP/M";
    EXPECT_TRUE(complete);
    EXPECT_EQ(failed, std::set<std::string>{"<daa,cpl,scf,ccf>"});
    EXPECT_EQ(passed.size(), 64u);
    EXPECT_EQ(passed.count("<daa,cpl,scf,ccf>"), 0u);
}

}  // namespace
