tbx_bench(bench_criteria SOURCES ${CMAKE_CURRENT_LIST_DIR}/criteria_bench.cpp DEPS tabulorix_functions)
