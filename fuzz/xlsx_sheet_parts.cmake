tbx_fuzz(fuzz_xlsx_sheet_parts SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_sheet_parts_fuzz.cpp DEPS vexil_xlsx)
