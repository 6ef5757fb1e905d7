tbx_bench(bench_decrypt SOURCES ${CMAKE_CURRENT_LIST_DIR}/decrypt_bench.cpp DEPS vexil_decrypt)
