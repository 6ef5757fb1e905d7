tbx_fuzz(fuzz_numfmt SOURCES ${CMAKE_CURRENT_LIST_DIR}/numfmt_fuzz.cpp DEPS tabulorix_numfmt)
