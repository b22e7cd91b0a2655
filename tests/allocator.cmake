# The programs' allocator set-up, seen from a probe program that makes it its own.
add_executable(allocator_probe tests/allocator_probe.cpp src/allocator.cpp)
target_include_directories(allocator_probe PRIVATE src)
vandrel_sanitize(allocator_probe)

vandrel_test(test_allocator SOURCES tests/test_allocator.cpp)
target_compile_definitions(test_allocator PRIVATE ALLOCATOR_PROBE="$<TARGET_FILE:allocator_probe>")
add_dependencies(test_allocator allocator_probe)
