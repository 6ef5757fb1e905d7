tbx_bench(bench_grid SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_bench.cpp
          DEPS tabulorix_interface vexil_ui_testing)
