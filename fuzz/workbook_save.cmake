tbx_fuzz(fuzz_workbook_save SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_save_fuzz.cpp DEPS tabulorix_xlsx tabulorix_json)
