tbx_bench(bench_eval SOURCES ${CMAKE_CURRENT_LIST_DIR}/eval_bench.cpp DEPS tabulorix_calc)
