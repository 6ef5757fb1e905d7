tbx_fuzz(fuzz_xml_roundtrip SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_roundtrip_fuzz.cpp DEPS vexil_xml)
