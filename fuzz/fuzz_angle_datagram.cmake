ks_fuzz_target(fuzz_angle_datagram ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_angle_datagram.cpp ks_core)
# The decoder and the number module are compiled into the fuzzer itself, so
# that libFuzzer sees their coverage (the library is built without it).
if(KS_FUZZ)
  target_sources(fuzz_angle_datagram PRIVATE ${CMAKE_SOURCE_DIR}/workstation/core/angle_datagram.cpp
                                             ${CMAKE_SOURCE_DIR}/workstation/core/number_text.cpp)
endif()
