tbx_fuzz(fuzz_chart_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/chart_xml_fuzz.cpp DEPS vexil_chart_xml)
