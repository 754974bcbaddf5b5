#include "frontend/host_errors.h"

#include <X11/Xlib.h>
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

void drop_alsa_error(const char *, int, const char *, int, const char *, ...) {}

// Called by Xlib on whichever thread met the broken connection, the
// library's input thread or the frame loop itself, and must not return.
// Nothing of the display can be used any more, and exit would run the exit
// handlers, the library's and the destructors of our statics, while the
// other thread still runs (the frame loop may wait on the tick, which then
// never comes): the process ends here instead.
int display_lost(Display *display) {
    static std::atomic<bool> ending{false};
    // Both threads may meet it at once: one line, the first one's.
    if (ending.exchange(true))
        for (;;) pause();
    std::fprintf(stderr,
                 "orvix: the connection to the X display %s is lost (the window was killed or the X server "
                 "ended); orvix.cfg is left as it was\n",
                 DisplayString(display));
    _exit(1);
}

}  // namespace

void sound_library_errors(bool printed) { snd_lib_error_set_handler(printed ? nullptr : drop_alsa_error); }

void end_when_display_lost() { XSetIOErrorHandler(display_lost); }
