tbx_fuzz(fuzz_xlsx_formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_formula_fuzz.cpp DEPS tabulorix_xlsx)
tbx_fuzz(fuzz_xlsx_python_part SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_python_part_fuzz.cpp DEPS tabulorix_xlsx)
tbx_fuzz(fuzz_xlsx_cell_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_cell_pictures_fuzz.cpp DEPS tabulorix_xlsx)
tbx_fuzz(fuzz_xlsx_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_rules_fuzz.cpp DEPS tabulorix_xlsx)
