tbx_fuzz(fuzz_json_workbook SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_workbook_fuzz.cpp DEPS tabulorix_json)
