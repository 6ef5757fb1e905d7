tbx_bench(bench_opc SOURCES ${CMAKE_CURRENT_LIST_DIR}/opc_bench.cpp DEPS vexil_opc deflate)
