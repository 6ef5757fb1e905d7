tbx_bench(bench_recalc SOURCES ${CMAKE_CURRENT_LIST_DIR}/recalc_bench.cpp DEPS tabulorix_calc)
if(TARGET bench_recalc)
  # The generated shapes are the developer tool's (calc_shapes.h); the peer figures use the
  # script beside this file to write the same shapes as .xlsx.
  target_include_directories(bench_recalc PRIVATE ${PROJECT_SOURCE_DIR}/tools/tabulorix-dev)
  target_compile_definitions(bench_recalc PRIVATE
    TBX_RECALC_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/recalc_peer_shapes.py")
endif()
