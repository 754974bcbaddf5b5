#include "frontend/host_errors.h"

#include <alsa/asoundlib.h>

namespace {

void drop_alsa_error(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

void sound_library_errors(bool printed) { snd_lib_error_set_handler(printed ? nullptr : drop_alsa_error); }
