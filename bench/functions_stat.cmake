tbx_bench(bench_functions_stat SOURCES ${CMAKE_CURRENT_LIST_DIR}/functions_stat.cpp
  DEPS tabulorix_functions)
