ks_fuzz_target(fuzz_hex_reader ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_hex_reader.cpp pintra_rules)
