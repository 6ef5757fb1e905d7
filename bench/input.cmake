tbx_bench(bench_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_bench.cpp DEPS tabulorix_core)
