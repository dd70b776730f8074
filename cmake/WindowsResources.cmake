# Gives a Windows program its resources (cmake/program.rc.in): the main icon, a version
# record of the project's version and the manifest.
function(tarvanel_windows_resources target)
  string(REPLACE "." "," version_commas "${PROJECT_VERSION}")
  set(program ${target})
  # What Explorer's details and Task Manager show for the program.
  if(target STREQUAL "veskadel")
    set(description "Tarvanel – TreeNav-Menüs als HTML-Seite")
  else()
    set(description "Tarvanel-Konverter – TreeNav-Menüs als HTML-Seite")
  endif()
  # Named as the program, where Windows lists it (Task Manager, the taskbar's group).
  set(icon ${PROJECT_SOURCE_DIR}/ui/images/veskadel.ico)
  set(manifest ${PROJECT_SOURCE_DIR}/cmake/tarvanel.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not see what the script includes.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${icon};${manifest}")
endfunction()
