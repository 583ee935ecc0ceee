add_executable(system_test system/system_test.cpp system/system_platform_posix.cpp)
target_link_libraries(system_test PRIVATE vgalaunch_test_support vgalaunch_fixture_display vgalaunch_x_server
  GTest::gtest_main vgalaunch_warnings)
# Cases share project names (the TaskEnding cases, for one), so they run one after another.
vgalaunch_add_gtest(system_test PROPERTIES RUN_SERIAL TRUE)
