tbx_fuzz(fuzz_cfb SOURCES ${CMAKE_CURRENT_LIST_DIR}/cfb_fuzz.cpp DEPS vexil_cfb)
tbx_fuzz(fuzz_encryption_info SOURCES ${CMAKE_CURRENT_LIST_DIR}/encryption_info_fuzz.cpp DEPS vexil_decrypt)
