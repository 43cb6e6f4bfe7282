ks_fuzz_target(fuzz_settings_file ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings_file.cpp pintra_core)
