# The end-to-end tests' ROM of the program (tests/frontend/app_rom.asm) on the
# headless driver: what it reads from drive A and how it shows it.
orvix_headless_test(headless_app_rom_tests test_headless_app_rom.cpp ../frontend/app_rom.asm HEADLESS_APP_ROM)
