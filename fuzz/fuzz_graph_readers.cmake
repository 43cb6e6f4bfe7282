ks_fuzz_target(fuzz_graph_readers ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_graph_readers.cpp ks_rules)
