# The Windows display provider and the launcher under Wine: headless in the ordinary prefix, and
# in a virtual desktop on an X server that scripts/wine-desktop sets up around the test program.
add_library(vgalaunch_display_support STATIC display/display_support_win32.cpp)
target_include_directories(vgalaunch_display_support PUBLIC display)
target_link_libraries(vgalaunch_display_support PUBLIC vgalaunch_platform vgalaunch_test_support
  PRIVATE vgalaunch_fixture_display vgalaunch_warnings)

# Headless Wine's display is shared by every program in the prefix; these cases switch it.
add_executable(display_headless_test display/display_headless_win32.cpp)
target_link_libraries(display_headless_test PRIVATE vgalaunch_display_support GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(display_headless_test TEST_PREFIX "DisplayHeadless."
  PROPERTIES RESOURCE_LOCK wine_headless_display TIMEOUT 300)

# One desktop for the whole program: its own prefix in the build tree, its own X server and
# wineserver. Status 77 is the script's skip when Wine or Xvfb is missing outside CI.
add_executable(display_desktop_test display/display_desktop_win32.cpp)
target_link_libraries(display_desktop_test PRIVATE vgalaunch_display_support GTest::gtest_main vgalaunch_warnings)
add_test(NAME DisplayDesktop
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-desktop ${CMAKE_BINARY_DIR}/wine-desktop-prefix
    $<TARGET_FILE:display_desktop_test>)
set_tests_properties(DisplayDesktop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK wine_desktop_prefix)
