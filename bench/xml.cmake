tbx_bench(bench_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_bench.cpp DEPS vexil_xml)
