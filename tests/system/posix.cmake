add_executable(system_test system/system_test.cpp system/system_platform_posix.cpp)
target_link_libraries(system_test PRIVATE vgalaunch_test_support vgalaunch_fixture_display GTest::gtest_main
  vgalaunch_warnings)
target_compile_definitions(system_test PRIVATE VGALAUNCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The accepted path has a throwaway X server of its own; its cases run one after another.
vgalaunch_add_gtest(system_test PROPERTIES RUN_SERIAL TRUE)
