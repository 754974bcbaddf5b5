# The exerciser runs tens of billions of T-states: optimised tree only.
if(ORVIX_SLOW_TESTS)
  orvix_gtest(core_zexdoc
    SOURCES zexdoc_test.cpp cpm_machine.cpp
    LIBS orvix_core
    LABELS slow
    PROPERTIES TIMEOUT 1500)
endif()
