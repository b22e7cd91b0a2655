# The music player against real ALSA devices. "default" is PulseAudio (the test services'
# server, through tests/alsa-pulse.conf); single tests point it elsewhere for themselves:
# ALSA's file plugin in front of a test device that consumes at once (tests/alsa_testdev.c,
# an ALSA external plugin), or a card that does not exist.
add_library(asound_module_pcm_vandrel_test MODULE tests/alsa_testdev.c)
target_compile_definitions(asound_module_pcm_vandrel_test PRIVATE PIC)
target_link_libraries(asound_module_pcm_vandrel_test PRIVATE PkgConfig::ALSA)

vandrel_test(test_music
  SOURCES tests/test_music.cpp content/oggwrite.cpp
  LIBS vandrel_linux PkgConfig::VORBISENC
  ENV "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:${CMAKE_SOURCE_DIR}/tests/alsa-pulse.conf"
  WAITS TIMEOUT 120 COST 50)
target_include_directories(test_music PRIVATE ${CMAKE_SOURCE_DIR}/content)
target_compile_definitions(test_music PRIVATE
  VANDREL_TESTDEV="$<TARGET_FILE:asound_module_pcm_vandrel_test>")
add_dependencies(test_music asound_module_pcm_vandrel_test)
