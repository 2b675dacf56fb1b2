# Embeds resource files into an executable, looked up at run time by type and id.
# Windows: a generated .rc script linked by windres. Linux: a generated C++ table.
# Arguments after the target come in triples: TYPE ID FILE, where TYPE is a number
# (such as 23) or a name (such as TEXTTYPE), and ID a number or a name (such as MAIN.HTM).
# On Windows, TYPE RCSCRIPT includes FILE as resource script text (its ID is the one it defines).
function(nox_embed_resources target)
  set(entries ${ARGN})
  list(LENGTH entries n)
  if(WIN32 AND n EQUAL 0)
    return()  # windres refuses a script without resources
  endif()
  math(EXPR rem "${n} % 3")
  if(NOT rem EQUAL 0)
    message(FATAL_ERROR "nox_embed_resources: entries come as TYPE ID FILE triples")
  endif()
  set(files "")
  set(i 0)
  while(i LESS n)
    math(EXPR f "${i} + 2")
    list(GET entries ${f} file)
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND files "${file}")
    list(REMOVE_AT entries ${f})
    list(INSERT entries ${f} "${file}")
    math(EXPR i "${i} + 3")
  endwhile()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/res_${target}")
  if(WIN32)
    set(out "${dir}/resources.rc")
  else()
    set(out "${dir}/resources.cpp")
  endif()
  string(REPLACE ";" "|" packed "${entries}")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DENTRIES=${packed} -DWINDOWS=${WIN32}
            -P "${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake"
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
