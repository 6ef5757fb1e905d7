tbx_fuzz(fuzz_formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula_fuzz.cpp DEPS tabulorix_formula)
