// The libraries beneath the graphics library report their failures in their
// own ways, which do not suit the program: ALSA prints a line for each step of
// its search for a sound device that fails. These put the program's own ways
// in their place.
#pragma once

// Whether ALSA prints its error lines on stderr (it does by default). Quiet
// while the sound is installed: the program says in one line of its own when
// there is no sound.
void sound_library_errors(bool printed);
