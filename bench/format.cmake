tbx_bench(bench_format SOURCES ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp DEPS tabulorix_engine)
