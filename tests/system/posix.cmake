add_executable(system_test system/system_test.cpp system/system_platform_posix.cpp)
target_link_libraries(system_test PRIVATE vgalaunch_test_support vgalaunch_fixture_display vgalaunch_x_server
  GTest::gtest_main vgalaunch_warnings)
# Cases share project names (the TaskEnding cases, for one), so they run one after another.
vgalaunch_add_gtest(system_test PROPERTIES RUN_SERIAL TRUE)

# Signals, stack and own-program cases, which start the launcher through launcher_process_posix.
add_library(vgalaunch_launcher_process STATIC system/launcher_process_posix.cpp)
target_include_directories(vgalaunch_launcher_process PUBLIC system)
target_link_libraries(vgalaunch_launcher_process PUBLIC vgalaunch_test_support vgalaunch_x_server
  PRIVATE vgalaunch_warnings)

add_executable(signals_test system/signals_posix.cpp)
target_link_libraries(signals_test PRIVATE vgalaunch_launcher_process vgalaunch_fixture_display vgalaunch_display_probe
  GTest::gtest_main
  vgalaunch_warnings)
# Cases share the X server's display mode, so they run one after another.
vgalaunch_add_gtest(signals_test PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)

add_executable(limits_test system/limits_posix.cpp)
target_link_libraries(limits_test PRIVATE vgalaunch_launcher_process vgalaunch_fixture_display GTest::gtest_main
  vgalaunch_warnings)
vgalaunch_add_gtest(limits_test PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
