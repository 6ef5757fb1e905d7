tbx_bench(bench_xls_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/xls_read.cpp DEPS vexil_xls)
