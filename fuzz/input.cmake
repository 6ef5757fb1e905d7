tbx_fuzz(fuzz_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_fuzz.cpp DEPS tabulorix_core)
