# Load and fault cases: crowds of real launchers, and launchers killed while their program runs.
add_executable(load_test load/load_posix.cpp)
target_link_libraries(load_test PRIVATE vgalaunch_test_support GTest::gtest vgalaunch_warnings)
# Each case starts dozens of processes; alone they keep well within their time-outs.
vgalaunch_add_gtest(load_test PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
