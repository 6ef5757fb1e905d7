tbx_bench(bench_functions_lookup SOURCES ${CMAKE_CURRENT_LIST_DIR}/functions_lookup.cpp
  DEPS tabulorix_calc)
