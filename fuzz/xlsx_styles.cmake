tbx_fuzz(fuzz_xlsx_styles SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_styles_fuzz.cpp DEPS tabulorix_xlsx)
