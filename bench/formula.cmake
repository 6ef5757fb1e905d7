tbx_bench(bench_formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula_bench.cpp DEPS tabulorix_formula)
