tbx_fuzz(fuzz_xlsx_worksheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_worksheet_fuzz.cpp DEPS tabulorix_xlsx)
