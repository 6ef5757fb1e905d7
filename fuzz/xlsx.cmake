tbx_fuzz(fuzz_xlsx_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_package_fuzz.cpp DEPS vexil_xlsx)
tbx_fuzz(fuzz_xlsx_sheet_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_sheet_data_fuzz.cpp DEPS vexil_xlsx)
