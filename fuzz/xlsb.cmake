tbx_fuzz(fuzz_xlsb_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsb_package_fuzz.cpp DEPS vexil_xlsx vexil_opc)
tbx_fuzz(fuzz_xlsb_formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsb_formula_fuzz.cpp DEPS vexil_xlsx)
