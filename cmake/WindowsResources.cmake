# Windows resources of a program: version information (from project()), a manifest and,
# optionally, an icon, compiled by the resource compiler (MinGW-w64's windres).
#   th_windows_resources(TARGET NAME DESCRIPTION MANIFEST [ICON])
# MANIFEST is a template (@PROJECT_VERSION@ and the like are filled in); paths are absolute.
set(TH_RC_COMPANY "Equipo de TransHoralisQuelva")
set(TH_RC_COPYRIGHT "© 2026 Equipo de TransHoralisQuelva")

function(th_windows_resources target name description manifest)
  set(TH_RC_NAME "${name}")
  set(TH_RC_DESCRIPTION "${description}")
  set(TH_RC_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest")
  configure_file("${manifest}" "${TH_RC_MANIFEST}" @ONLY)
  if(ARGC GREATER 4)
    set(TH_RC_ICON "1 ICON \"${ARGV4}\"")
  else()
    set(TH_RC_ICON "")
  endif()
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/program.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  # A changed manifest or icon rebuilds the resources.
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${TH_RC_MANIFEST};${ARGV4}")
endfunction()
