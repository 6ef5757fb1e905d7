tbx_bench(bench_xlsx_worksheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_worksheet_bench.cpp DEPS tabulorix_xlsx)
