# vandrel-capture: frames of the demo at chosen times, headless, as PNG (run it from the run folder).
add_executable(vandrel-capture tools/capture.cpp tools/capture_clock.cpp)
target_include_directories(vandrel-capture PRIVATE tools)
target_link_libraries(vandrel-capture PRIVATE offscreen vandrel_core)
set_target_properties(vandrel-capture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
vandrel_sanitize(vandrel-capture)
add_dependencies(vandrel-capture content shaders)
