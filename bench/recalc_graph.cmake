tbx_bench(bench_recalc_graph SOURCES ${CMAKE_CURRENT_LIST_DIR}/recalc_graph_bench.cpp DEPS tabulorix_calc)
