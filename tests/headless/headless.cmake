# The driver run on a test ROM of our own, checked on its picture, RAM and
# sound.
orvix_headless_test(headless_tests test_headless.cpp test_rom.asm HEADLESS_TEST_ROM)
