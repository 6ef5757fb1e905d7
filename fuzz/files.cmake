tbx_fuzz(fuzz_html_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_table_fuzz.cpp DEPS tabulorix_files)
