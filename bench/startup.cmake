add_executable(sparrel-startup-bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
add_dependencies(sparrel-startup-bench kestrix-sim sparrel)
