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

# How clearly the soundtrack turns where the picture does: the change of its band spectrum at
# every logo cut and scene change against the median change inside the sections.
add_executable(bench_turns bench/turns.cpp)
target_include_directories(bench_turns PRIVATE src)
target_link_libraries(bench_turns PRIVATE PkgConfig::VORBIS)
target_compile_definitions(bench_turns PRIVATE VANDREL_RUN_DIR="${RUN_DIR}")
add_dependencies(bench_turns content)
