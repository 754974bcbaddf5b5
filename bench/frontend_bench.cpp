// bench_frontend: the real program at 50 Hz under a private X server at
// 640 x 480, with the tests' own system ROM: the time from its start to the
// first frame shown, the processor time it takes over 20 seconds (its
// threads included, from /proc), the frame rate the ROM counts meanwhile,
// and its resident memory. Once with the default configuration (no sound)
// and once with the sound played into ALSA's file device.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/frontend/app_rom.h"
#include "tests/frontend/app_session.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMeasureSeconds = 20;

// User and system time of the whole process, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in kB.
long status_kb(pid_t pid, const std::string &name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

bool measure(const char *what, const std::string &config, bool sound) {
    ScratchDir dir;
    const Bytes rom = read_file(APP_ROM);
    if (dir.path.empty() || rom.size() != 32768 || !write_file(dir.at("cpc6128.rom"), rom)) {
        std::fprintf(stderr, "bench_frontend: cannot set up a start directory with %s\n", APP_ROM);
        return false;
    }
    if (!config.empty()) std::ofstream(dir.at("orvix.cfg")) << config;
    if (sound)
        std::ofstream(dir.at(".asoundrc")) << "pcm.!default { type file; slave.pcm \"null\"; file \""
                                           << dir.at("out.wav") << "\"; format \"wav\" }\n";
    app::XServer x;
    if (!x.start(640, 480)) {
        std::fprintf(stderr, "bench_frontend: cannot start Xvfb\n");
        return false;
    }
    app::Run run;
    const Clock::time_point started = Clock::now();
    if (!run.start(ORVIX_PROGRAM, dir.path, {"DISPLAY=" + x.display(), "HOME=" + dir.path})) return false;
    bool shown = app::wait_until(
        [&] { return app::same_colour(x.pixel(app::kFirstFrameX, app::kFirstFrameY), app::kRomBorder) || run.ended(); },
        app::kStepDeadlineMs, 1);
    const double startup_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (!shown || run.ended()) {
        std::fprintf(stderr, "bench_frontend: %s: no first frame\n", what);
        for (const std::string &l : run.stderr_lines()) std::fprintf(stderr, "  %s\n", l.c_str());
        return false;
    }

    // Past the start-up, then the measurement.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int frames_before = app::frame_count(x.shot());
    const double cpu_before = cpu_seconds(run.pid());
    const Clock::time_point from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    const double cpu = cpu_seconds(run.pid()) - cpu_before;
    const int frames_after = app::frame_count(x.shot());
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    const long rss = status_kb(run.pid(), "VmRSS"), peak = status_kb(run.pid(), "VmHWM");

    x.hold_key("F10");
    const int status = run.wait();

    std::printf("bench_frontend: %s\n", what);
    std::printf("  first frame shown %.0f ms after the start (target 300 ms)\n", startup_ms);
    std::printf("  processor %.1f %% of one core over %.1f s (target 10 %%)\n", 100.0 * cpu / seconds, seconds);
    if (frames_before >= 0 && frames_after >= 0)
        std::printf("  %.1f frames a second, as the ROM counts them\n", (frames_after - frames_before) / seconds);
    std::printf("  resident %.1f MB, at most %.1f MB (target 64 MB)\n", rss / 1024.0, peak / 1024.0);
    if (status != 0) std::printf("  Exit gave status %d\n", status);
    return status == 0;
}

}  // namespace

int main() {
    bool ok = measure("default configuration (no sound)", "", false);
    ok = measure("sound on, into ALSA's file device", "[sound]\nemulate_AY = 1\n", true) && ok;
    return ok ? 0 : 1;
}
