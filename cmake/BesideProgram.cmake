# A library the program loads by name: built beside the pelora executable,
# where the program looks for it, showing only its C entry points, and built
# whenever pelora is.
function(pelora_library_beside_program target)
  set_target_properties(${target} PROPERTIES
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:pelora>)
  add_dependencies(pelora ${target})
endfunction()
