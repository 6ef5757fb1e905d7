tbx_bench(bench_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp DEPS tabulorix_app)
