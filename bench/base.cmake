tbx_bench(bench_base SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_bench.cpp DEPS base)
