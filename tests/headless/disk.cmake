# orvix-headless with disk images in its drives, read by a test ROM of our own.
orvix_headless_test(headless_disk_tests test_headless_disk.cpp disk_rom.asm HEADLESS_DISK_ROM)
