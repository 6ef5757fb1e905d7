tbx_fuzz(fuzz_opc SOURCES ${CMAKE_CURRENT_LIST_DIR}/opc_fuzz.cpp DEPS vexil_opc)
