tbx_fuzz(fuzz_xlsx_drawing SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_drawing_fuzz.cpp DEPS vexil_xlsx)
