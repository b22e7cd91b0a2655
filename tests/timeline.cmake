# The shared numbers of timeline.h as the shaders in the run folder receive them.
vandrel_test(test_timeline SOURCES tests/test_timeline.cpp)
target_include_directories(test_timeline PRIVATE ${CMAKE_SOURCE_DIR}/src)
# GCC 12 sees a use before set inside libstdc++'s <regex> at -O1 under the sanitizers (in
# std::function's copy; a known false report of that pairing), not in this suite's code.
target_compile_options(test_timeline PRIVATE -Wno-maybe-uninitialized)
