tbx_bench(bench_ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp DEPS vexil_ui vexil_window)
