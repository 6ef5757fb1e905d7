tbx_bench(bench_xlsx SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_bench.cpp DEPS vexil_xlsx)
