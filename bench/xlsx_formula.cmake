tbx_bench(bench_xlsx_formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_formula.cpp DEPS tabulorix_xlsx)
