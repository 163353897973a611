# A library the program loads by name: built beside the pelora executable,
# where the program looks for it, built whenever pelora is, and showing only
# its C entry points (a version script hides everything else, also what
# sanitizer builds would let out).
# Usage: pelora_library_beside_program(target ENTRIES name...)
function(pelora_library_beside_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENTRIES")
  set_target_properties(${target} PROPERTIES
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:pelora>)
  list(JOIN arg_ENTRIES "; " global)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${map} "{\n  global: ${global};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  add_dependencies(pelora ${target})
endfunction()
