# Display tests on real X servers that the tests start themselves (scripts/xorg-server).

# An independent look at the display through Xlib and RandR; the fixture program sees the display
# through it too.
add_library(vgalaunch_display_probe STATIC display/display_probe_posix.cpp)
target_include_directories(vgalaunch_display_probe PUBLIC display)
target_link_libraries(vgalaunch_display_probe PUBLIC X11 Xrandr PRIVATE vgalaunch_warnings)
target_link_libraries(vgalaunch_fixture_display PRIVATE vgalaunch_display_probe)

add_library(vgalaunch_x_server STATIC display/x_server_posix.cpp)
target_include_directories(vgalaunch_x_server PUBLIC display)
target_compile_definitions(vgalaunch_x_server PRIVATE VGALAUNCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(vgalaunch_x_server PUBLIC vgalaunch_test_support PRIVATE vgalaunch_warnings)

# The provider's three operations, called directly.
add_executable(display_provider_test display/display_provider_posix.cpp)
target_link_libraries(display_provider_test PRIVATE vgalaunch_platform vgalaunch_display_probe vgalaunch_x_server
  GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(display_provider_test TEST_PREFIX "DisplayProvider." PROPERTIES TIMEOUT 300)

# The real launcher with the fixture as task and fallback program.
add_executable(display_launcher_test display/display_launcher_posix.cpp)
target_link_libraries(display_launcher_test PRIVATE vgalaunch_test_support vgalaunch_display_probe vgalaunch_x_server
  GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(display_launcher_test TEST_PREFIX "DisplayLauncher." PROPERTIES TIMEOUT 300)

# The launcher against misbehaving X servers: a forwarding proxy that cuts its connections or
# never answers, refused authorization, a full client table, a server that dies, a second
# monitor, SIGTSTP; and a name lookup that is never answered (unanswered_resolver). Each case has
# its own server, so ctest runs them side by side.
find_package(Threads REQUIRED)
add_executable(unanswered_resolver display/unanswered_resolver_posix.cpp)
target_link_libraries(unanswered_resolver PRIVATE vgalaunch_warnings)
add_executable(display_faults_test display/display_faults_posix.cpp display/x_proxy_posix.cpp)
target_link_libraries(display_faults_test PRIVATE vgalaunch_platform vgalaunch_core vgalaunch_test_support vgalaunch_display_probe
  vgalaunch_x_server xcb Threads::Threads GTest::gtest_main vgalaunch_warnings)
target_compile_definitions(display_faults_test PRIVATE UNANSWERED_RESOLVER_PATH="$<TARGET_FILE:unanswered_resolver>")
add_dependencies(display_faults_test unanswered_resolver)
vgalaunch_add_gtest(display_faults_test TEST_PREFIX "DisplayFaults." PROPERTIES TIMEOUT 300)
