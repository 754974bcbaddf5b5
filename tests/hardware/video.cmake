orvix_gtest(hardware_video_tests
  SOURCES video_harness.cpp test_ports.cpp test_crtc.cpp test_gate_array.cpp
          test_video_timing.cpp test_renderers.cpp
  LIBS orvix_machine)
