orvix_gtest(media_disk_tests
  SOURCES test_disk_image.cpp
  LIBS orvix_machine)
