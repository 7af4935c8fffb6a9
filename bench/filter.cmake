# Filter benchmarks (not run by ctest).
add_executable(sparrel-header-bench ${CMAKE_CURRENT_LIST_DIR}/header_scan_bench.cpp)
target_link_libraries(sparrel-header-bench PRIVATE sparrel-filter)
