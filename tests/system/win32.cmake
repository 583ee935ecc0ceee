add_executable(system_test system/system_test.cpp system/system_platform_win32.cpp)
target_link_libraries(system_test PRIVATE vgalaunch_test_support vgalaunch_fixture_display GTest::gtest_main
  vgalaunch_warnings)
# Headless Wine refuses 640x480x8: the refused path runs in the ordinary prefix. The accepted path
# needs a Wine virtual desktop on an X server, set up around the whole run of the test program.
vgalaunch_add_gtest(system_test TEST_FILTER "RefusedPath.*")
add_test(NAME SystemAcceptedPath
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-desktop ${CMAKE_BINARY_DIR}/wine-desktop-prefix
    $<TARGET_FILE:system_test> --gtest_filter=AcceptedPath.*:AcceptedPath/*)
set_tests_properties(SystemAcceptedPath PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK wine_desktop_prefix)

# A folder whose Settings.ini is a Unix symlink to /dev/zero; a Windows program cannot make one.
set(VGALAUNCH_DEVICE_SETTINGS_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/device-settings)
file(MAKE_DIRECTORY ${VGALAUNCH_DEVICE_SETTINGS_FOLDER})
file(CREATE_LINK /dev/zero ${VGALAUNCH_DEVICE_SETTINGS_FOLDER}/Settings.ini SYMBOLIC)
add_executable(limits_test system/limits_win32.cpp)
target_compile_definitions(limits_test PRIVATE VGALAUNCH_DEVICE_SETTINGS_FOLDER="${VGALAUNCH_DEVICE_SETTINGS_FOLDER}")
target_link_libraries(limits_test PRIVATE vgalaunch_test_support GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(limits_test)
