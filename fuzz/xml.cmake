tbx_fuzz(fuzz_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_fuzz.cpp DEPS vexil_xml)
