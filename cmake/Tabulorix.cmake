# Build helpers shared by every library: one static library per directory, one GoogleTest
# executable per library, labelled with the library's short name.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM AND NOT TABULORIX_FUZZ)
  add_link_options(-fuse-ld=mold)
endif()
# Debug sections are most of every test binary's size; compressed, a build tree fits a small disk.
add_link_options(-Wl,--compress-debug-sections=zlib)

set(TBX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow)
if(TABULORIX_WERROR)
  list(APPEND TBX_WARNINGS -Werror)
endif()

# Results must follow the written operation order on every machine.
add_compile_options(-ffp-contract=off)

if(TABULORIX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TABULORIX_SANITIZE)
  # Line tables are all a sanitizer report needs, at a fraction of full debug information's size.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
endif()

# tbx_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(tbx_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${TBX_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY TBX_LIBRARIES ${target})
endfunction()

# tbx_tests(<label> SOURCES ... DEPS ...): one executable <label>_tests; CTest names are
# "<label>.<Suite>.<Test>" and carry the label, so `ctest -L core` and `ctest -R '^core\.'` work.
function(tbx_tests label)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(exe ${label}_tests)
  add_executable(${exe} ${ARG_SOURCES})
  target_compile_options(${exe} PRIVATE ${TBX_WARNINGS})
  target_compile_definitions(${exe} PRIVATE TBX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${exe}
    TEST_PREFIX "${label}."
    PROPERTIES LABELS ${label}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# tbx_glob_library(<target> LABEL <label> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]):
# a library from every *.cpp of its directory (and detail/), with tests from tests/*_test.cpp.
# Several people can add files to one library without touching its CMakeLists.txt.
function(tbx_glob_library target)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
  if(NOT _srcs)
    # A library still being written (headers only so far).
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY TBX_LIBRARIES ${target})
  else()
    tbx_library(${target} SOURCES ${_srcs} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(_tests)
    tbx_tests(${ARG_LABEL} SOURCES ${_tests} DEPS ${target} ${ARG_TEST_DEPS})
  endif()
endfunction()

# tbx_bench(<name> SOURCES ... DEPS ...)
function(tbx_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TABULORIX_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TBX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY TBX_BENCHES ${name})
endfunction()

# tbx_fuzz(<name> SOURCES ... DEPS ...): libFuzzer target, built only with -DTABULORIX_FUZZ=ON.
function(tbx_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TABULORIX_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
