tbx_bench(bench_functions_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/functions_text.cpp
  DEPS tabulorix_calc tabulorix_functions)
