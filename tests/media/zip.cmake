orvix_gtest(media_zip_tests
  SOURCES test_listing.cpp test_zip_list.cpp test_zip_extract.cpp zip_builder.cpp
  LIBS orvix_machine)
