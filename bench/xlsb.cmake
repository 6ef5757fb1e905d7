tbx_bench(bench_xlsb_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsb_read.cpp DEPS vexil_xlsx vexil_opc)
add_executable(xlsb_book_gen ${CMAKE_CURRENT_LIST_DIR}/xlsb_book_gen.cpp)
target_compile_options(xlsb_book_gen PRIVATE ${TBX_WARNINGS})
target_link_libraries(xlsb_book_gen PRIVATE vexil_xlsx vexil_opc)
