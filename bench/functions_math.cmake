tbx_bench(bench_functions_math SOURCES ${CMAKE_CURRENT_LIST_DIR}/functions_math.cpp
  DEPS tabulorix_functions)
