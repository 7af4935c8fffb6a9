# Block-list benchmarks (not run by ctest): decoding and merging the list
# files, the filter's snapshot and lookups.
add_executable(sparrel-blocklist-bench ${CMAKE_CURRENT_LIST_DIR}/block_list_bench.cpp)
target_link_libraries(sparrel-blocklist-bench PRIVATE sparrel-list-files)
