tbx_fuzz(fuzz_workbook_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_package_fuzz.cpp DEPS tabulorix_xlsx)
tbx_fuzz(fuzz_workbook_part_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_part_xml_fuzz.cpp DEPS tabulorix_xlsx)
