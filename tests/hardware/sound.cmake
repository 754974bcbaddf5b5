# Keyboard matrix and tick, PPI, AY registers, envelope and synthesis.
orvix_gtest(sound_tests
  SOURCES test_keyboard.cpp test_ppi.cpp test_psg.cpp
  LIBS orvix_keytable orvix_machine)
