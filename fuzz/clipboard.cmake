tbx_fuzz(fuzz_clipboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/tabulorix/engine/commands/clipboard/tsv.cpp
  ${CMAKE_SOURCE_DIR}/src/tabulorix/files/html_table.cpp DEPS base)
