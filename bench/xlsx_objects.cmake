tbx_bench(bench_xlsx_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_objects.cpp DEPS tabulorix_xlsx)
