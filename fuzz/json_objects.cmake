tbx_fuzz(fuzz_json_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_objects_fuzz.cpp DEPS tabulorix_json)
