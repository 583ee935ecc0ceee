# The Windows runner under Wine. The code page is set through the locale that Wine starts with:
# the main cases under a single-byte one, the double-byte cases under Japanese (code page 932).
add_executable(runner_test runner/program_runner_win32.cpp)
target_link_libraries(runner_test PRIVATE vgalaunch_core vgalaunch_platform vgalaunch_test_support GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(runner_test PROPERTIES ENVIRONMENT "LC_ALL=en_US.UTF-8")

add_executable(runner_double_byte_test runner/resolve_double_byte_win32.cpp)
target_link_libraries(runner_double_byte_test PRIVATE vgalaunch_core vgalaunch_platform GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(runner_double_byte_test PROPERTIES ENVIRONMENT "LC_ALL=ja_JP.UTF-8")
