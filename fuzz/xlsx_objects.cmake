tbx_fuzz(fuzz_xlsx_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_objects_fuzz.cpp DEPS tabulorix_xlsx)
