# Block-list benchmarks (not run by ctest): decoding and merging the list
# files, the filter's snapshot and lookups.
add_executable(sparrel-blocklist-bench ${CMAKE_CURRENT_LIST_DIR}/block_list_bench.cpp)
target_link_libraries(sparrel-blocklist-bench PRIVATE sparrel-list-files)

# The list server under load (not run by ctest): the real sparrel-list-server
# on 127.0.0.1, with and without 100 idle connections open.
add_executable(sparrel-listserver-bench ${CMAKE_CURRENT_LIST_DIR}/list_server_bench.cpp)
add_dependencies(sparrel-listserver-bench sparrel-list-server)
target_link_libraries(sparrel-listserver-bench PRIVATE sparrel-platform PkgConfig::HTTPLIB Threads::Threads)
target_compile_definitions(sparrel-listserver-bench PRIVATE SPARREL_LIST_SERVER="${CMAKE_BINARY_DIR}/bin/sparrel-list-server")
