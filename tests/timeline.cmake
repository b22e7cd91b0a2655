# The shared numbers of timeline.h as the shaders in the run folder receive them.
vandrel_test(test_timeline SOURCES tests/test_timeline.cpp)
target_include_directories(test_timeline PRIVATE ${CMAKE_SOURCE_DIR}/src)
