tbx_fuzz(fuzz_xls_workbook SOURCES ${CMAKE_CURRENT_LIST_DIR}/xls_workbook_fuzz.cpp DEPS vexil_xls)
tbx_fuzz(fuzz_xls_formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/xls_formula_fuzz.cpp DEPS vexil_xls)
