# Filter benchmarks (not run by ctest).
add_executable(sparrel-header-bench ${CMAKE_CURRENT_LIST_DIR}/header_scan_bench.cpp)
target_link_libraries(sparrel-header-bench PRIVATE sparrel-filter)
# The whole incoming filter on the corpus, against bogofilter.
add_executable(sparrel-filter-bench ${CMAKE_CURRENT_LIST_DIR}/filter_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bogofilter.cpp)
target_link_libraries(sparrel-filter-bench PRIVATE sparrel-app sparrel-standalone)
