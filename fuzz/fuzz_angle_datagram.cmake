ks_fuzz_target(fuzz_angle_datagram ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_angle_datagram.cpp ks_rules)
