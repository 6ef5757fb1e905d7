tbx_bench(bench_functions_dynamic SOURCES ${CMAKE_CURRENT_LIST_DIR}/functions_dynamic.cpp
  DEPS tabulorix_functions)
