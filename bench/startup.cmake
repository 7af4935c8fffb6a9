add_executable(sparrel-startup-bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
add_dependencies(sparrel-startup-bench kestrix-sim sparrel)
# The block list on disk is built as the list server builds it.
target_link_libraries(sparrel-startup-bench PRIVATE sparrel-list-files)
