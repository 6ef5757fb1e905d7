tbx_fuzz(fuzz_text_regex SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_regex_fuzz.cpp DEPS tabulorix_functions)
