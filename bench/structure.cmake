tbx_bench(bench_structure SOURCES ${CMAKE_CURRENT_LIST_DIR}/structure_bench.cpp DEPS tabulorix_engine tabulorix_xlsx)
