# The sound output through the library's mixer and ALSA driver. The library
# starts its drivers only with an X display, so this runs under the test run's
# X server, one process at a time.
orvix_gtest(frontend_mixer_tests
  SOURCES test_sound_mixer.cpp
  LIBS orvix_frontend
  PROPERTIES RESOURCE_LOCK xserver TIMEOUT 300)
