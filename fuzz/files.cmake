tbx_fuzz(fuzz_html_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_table_fuzz.cpp DEPS tabulorix_files)
tbx_fuzz(fuzz_sylk_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/sylk_import_fuzz.cpp DEPS tabulorix_files)
tbx_fuzz(fuzz_open_workbook SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_workbook_fuzz.cpp DEPS tabulorix_files)
