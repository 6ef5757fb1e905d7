tbx_fuzz(fuzz_json_roundtrip SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_roundtrip_fuzz.cpp DEPS base_json)
