tbx_bench(bench_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_bench.cpp DEPS base_json tabulorix_json)
