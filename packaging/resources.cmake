# The version resource and manifest of a Windows program, given where the program is defined, and
# with a certificate its signature (signing.cmake):
#   vgalaunch_add_resources(<target> <description>)
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/signing.cmake)
set(VGALAUNCH_RESOURCE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})
# FILEVERSION wants four numbers; the manifest's version likewise, with dots.
set(VGALAUNCH_RC_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(VGALAUNCH_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

function(vgalaunch_add_resources target description)
  set(VGALAUNCH_RC_NAME ${target})
  set(VGALAUNCH_RC_FILE ${target}.exe)
  set(VGALAUNCH_RC_DESCRIPTION ${description})
  set(VGALAUNCH_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${VGALAUNCH_RESOURCE_TEMPLATES}/program.manifest.in ${VGALAUNCH_RC_MANIFEST} @ONLY)
  configure_file(${VGALAUNCH_RESOURCE_TEMPLATES}/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # The resource compiler reads the manifest by name: a changed manifest must rebuild the resource.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS ${VGALAUNCH_RC_MANIFEST})
  vgalaunch_sign(${target} ${target})
endfunction()
