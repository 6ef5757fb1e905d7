tbx_bench(bench_clipboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_bench.cpp DEPS tabulorix_engine)
