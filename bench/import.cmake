tbx_bench(bench_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp DEPS tabulorix_import vexil_opc)
