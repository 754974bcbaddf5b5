# orvix-headless resuming a snapshot of a program of our own.
orvix_headless_test(headless_snapshot_tests test_headless_snapshot.cpp sna_program.asm HEADLESS_SNA_PROGRAM)
