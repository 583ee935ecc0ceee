include_guard(GLOBAL)
# nlohmann-json, header-only, for the tests that read the tool's JSON. Only its own folder goes on
# the include path, through a link in the build tree, so that a cross build sees no other host header.
find_path(VGALAUNCH_NLOHMANN_ROOT nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
set(VGALAUNCH_JSON_INCLUDE ${CMAKE_BINARY_DIR}/nlohmann-json)
file(MAKE_DIRECTORY ${VGALAUNCH_JSON_INCLUDE})
file(CREATE_LINK ${VGALAUNCH_NLOHMANN_ROOT}/nlohmann ${VGALAUNCH_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(vgalaunch_json INTERFACE)
target_include_directories(vgalaunch_json SYSTEM INTERFACE ${VGALAUNCH_JSON_INCLUDE})
