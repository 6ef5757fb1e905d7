tbx_bench(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp DEPS tabulorix_engine)
