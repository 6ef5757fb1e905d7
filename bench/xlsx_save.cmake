tbx_bench(bench_xlsx_save SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_save.cpp DEPS tabulorix_xlsx)
