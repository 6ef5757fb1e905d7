tbx_bench(bench_xlsb_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsb_read.cpp DEPS vexil_xlsx vexil_opc)
