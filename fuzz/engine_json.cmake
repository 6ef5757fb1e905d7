tbx_fuzz(fuzz_engine_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_json_fuzz.cpp DEPS tabulorix_engine)
