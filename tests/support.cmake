# Shared test support: real processes and test folders, and the fixture program that system tests
# start as task and fallback programs.
# The fixture's view of the display, which system tests also use to look at the display themselves;
# on Linux it links the display tests' probe (display/posix.cmake).
add_library(vgalaunch_fixture_display STATIC fixtures/fixture_display_${VGALAUNCH_PLATFORM}.cpp)
target_include_directories(vgalaunch_fixture_display PUBLIC fixtures)
target_link_libraries(vgalaunch_fixture_display PRIVATE vgalaunch_warnings)

add_executable(vgalaunch_fixture fixtures/fixture.cpp fixtures/fixture_platform_${VGALAUNCH_PLATFORM}.cpp)
target_link_libraries(vgalaunch_fixture PRIVATE vgalaunch_fixture_display vgalaunch_warnings)
if(WIN32)
  # A GUI program, as task programs are: nothing makes a console for it.
  set_target_properties(vgalaunch_fixture PROPERTIES WIN32_EXECUTABLE ON)
endif()

add_library(vgalaunch_test_support STATIC support/fixture_files.cpp support/launcher_run.cpp
  support/test_process_${VGALAUNCH_PLATFORM}.cpp)
target_include_directories(vgalaunch_test_support PUBLIC support)
target_link_libraries(vgalaunch_test_support PRIVATE vgalaunch_warnings)
target_compile_definitions(vgalaunch_test_support PRIVATE
  VGALAUNCH_LAUNCHER_PATH="$<TARGET_FILE:vgalaunch>"
  VGALAUNCH_FIXTURE_PATH="$<TARGET_FILE:vgalaunch_fixture>")
# Test programs that start the launcher or the fixture need both built first.
add_custom_target(vgalaunch_test_programs DEPENDS vgalaunch vgalaunch_fixture)
add_dependencies(vgalaunch_test_support vgalaunch_test_programs)
