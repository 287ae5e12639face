# Embeds every table file of this folder into one generated source, each file as a raw string
# literal, so the engine reads the very rows that the tests outside C++ read from disk.
# Usage: include(tables/embed_tables.cmake) and qarvo_embed_tables(<library target>).
set(QARVO_TABLES_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(qarvo_embed_tables target)
  file(GLOB table_files CONFIGURE_DEPENDS "${QARVO_TABLES_DIR}/*.txt")
  list(SORT table_files)
  set(delimiter "qarvo_table")
  set(QARVO_TABLE_ENTRIES "")
  foreach(path IN LISTS table_files)
    get_filename_component(stem "${path}" NAME_WE)
    file(READ "${path}" text)
    string(FIND "${text}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${path} contains the raw-string delimiter )${delimiter}\"")
    endif()
    string(APPEND QARVO_TABLE_ENTRIES
           "    {\"${stem}\", R\"${delimiter}(${text})${delimiter}\"},\n")
  endforeach()
  # A changed row must reach the engine: re-run the configure step when any table file changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table_files})
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/embedded_tables.cpp")
  configure_file("${QARVO_TABLES_DIR}/embedded_tables.cpp.in" "${generated}" @ONLY)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
