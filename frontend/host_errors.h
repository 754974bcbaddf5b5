// The libraries beneath the graphics library report their failures in their
// own ways, which do not suit the program: ALSA prints a line for each step of
// its search for a sound device that fails, and Xlib ends the process through
// exit when the X connection is lost, running the exit handlers under threads
// that are still at work. These put the program's own ways in their place.
#pragma once

// Whether ALSA prints its error lines on stderr (it does by default). Quiet
// while the sound is installed: the program says in one line of its own when
// there is no sound.
void sound_library_errors(bool printed);

// From now on the loss of the X connection (the window killed, the X server
// ended, a remote session dropped) ends the process at once with one line on
// stderr and status 1, as any end other than Exit, without saving orvix.cfg.
void end_when_display_lost();
