tbx_fuzz(fuzz_sheetref SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheetref_fuzz.cpp DEPS vexil_sheetref)
