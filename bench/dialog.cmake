# The settings dialog's show on a large installation (in-process, with the
# mail client's host double as the tests use it).
add_executable(sparrel-dialog-bench ${CMAKE_CURRENT_LIST_DIR}/dialog_show_bench.cpp)
target_link_libraries(sparrel-dialog-bench PRIVATE sparrel-app kestrix-host)
