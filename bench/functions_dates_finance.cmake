tbx_bench(bench_functions_dates_finance SOURCES ${CMAKE_CURRENT_LIST_DIR}/functions_dates_finance.cpp
  DEPS tabulorix_functions)
