tbx_bench(bench_edit SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_bench.cpp DEPS tabulorix_engine)
