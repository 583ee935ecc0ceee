# The Windows launcher's refused path under Wine: the driver, run under Wine itself, and the two
# floor programs, built as the launcher is (a small static GUI program).
add_executable(launch_bench_win32 launch_bench.cpp launch_bench_win32.cpp)
vgalaunch_target(launch_bench_win32)
foreach(program floor_calls floor_spawn noop)
  add_executable(bench_${program}_win32 WIN32 ${program}_win32.c)
  target_compile_options(bench_${program}_win32 PRIVATE -Os)
  target_link_options(bench_${program}_win32 PRIVATE -static -s)
  vgalaunch_target(bench_${program}_win32)
endforeach()
