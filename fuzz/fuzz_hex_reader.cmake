ks_fuzz_target(fuzz_hex_reader ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_hex_reader.cpp pintra_core)
# The reader itself is built into the target, so that libFuzzer sees its branches.
if(KS_FUZZ)
  target_sources(fuzz_hex_reader PRIVATE ${CMAKE_SOURCE_DIR}/loader/hex_parser.cpp
                                         ${CMAKE_SOURCE_DIR}/loader/bootloader_protocol.cpp)
  target_include_directories(fuzz_hex_reader PRIVATE ${CMAKE_SOURCE_DIR}/loader)
endif()
