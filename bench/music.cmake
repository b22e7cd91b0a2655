# Music benchmark: the track's generation time, the decoder's speed and the CPU time of
# SyncPlay per frame (on PulseAudio when a server runs, and on an instant test device).
add_executable(bench_music bench/music.cpp)
target_link_libraries(bench_music PRIVATE vandrel_linux)
target_compile_definitions(bench_music PRIVATE
  GEN_MUSIC="$<TARGET_FILE:gen_music>" VANDREL_RUN_DIR="${RUN_DIR}" VANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
if(VANDREL_TESTS)
  target_compile_definitions(bench_music PRIVATE
    VANDREL_TESTDEV="$<TARGET_FILE:asound_module_pcm_vandrel_test>")
endif()
add_dependencies(bench_music content)
