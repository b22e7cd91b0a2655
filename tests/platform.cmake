# Tests of the Linux front end: clock, window and mode switch, setup dialog, frame loop.
# Everything that touches the X server takes the GL lock: the tests switch the screen
# mode, which other X clients running beside them would see.

vandrel_test(test_clock SOURCES tests/test_clock.cpp LIBS vandrel_linux)

# CreateScene in a process of its own, for GL drivers chosen by the environment.
add_executable(x11_probe tests/x11_probe.cpp)
target_link_libraries(x11_probe PRIVATE vandrel_linux)
vandrel_sanitize(x11_probe)

vandrel_test(test_x11 SOURCES tests/test_x11.cpp LIBS vandrel_linux GL)
target_compile_definitions(test_x11 PRIVATE X11_PROBE="$<TARGET_FILE:x11_probe>")
add_dependencies(test_x11 x11_probe)

# A locale with a decimal comma for the locale tests, compiled into the build folder from
# Debian's `locales` sources (no root needed; the tests point LOCPATH at it).
set(TEST_LOCPATH ${CMAKE_BINARY_DIR}/locale)
add_custom_command(OUTPUT ${TEST_LOCPATH}/de_DE.UTF-8/LC_NUMERIC
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TEST_LOCPATH}
  COMMAND sh -c "localedef -i de_DE -f UTF-8 ${TEST_LOCPATH}/de_DE.UTF-8 || test -s ${TEST_LOCPATH}/de_DE.UTF-8/LC_NUMERIC"
  COMMENT "Compiling the de_DE.UTF-8 locale for the tests")
add_custom_target(test_locale DEPENDS ${TEST_LOCPATH}/de_DE.UTF-8/LC_NUMERIC)

vandrel_test(test_dialog SOURCES tests/test_dialog.cpp LIBS vandrel_linux GL
  ENV LC_ALL=de_DE.UTF-8 LOCPATH=${TEST_LOCPATH})
add_dependencies(test_dialog test_locale)

# The real main, dialog, window and clock with counting stand-ins for director and music.
add_executable(frameloop src/main.cpp tests/frameloop_doubles.cpp)
target_link_libraries(frameloop PRIVATE vandrel_linux ${CMAKE_DL_LIBS})
vandrel_sanitize(frameloop)

vandrel_test(test_frameloop SOURCES tests/test_frameloop.cpp LIBS vandrel_linux GL
  ENV LOCPATH=${TEST_LOCPATH})
target_compile_definitions(test_frameloop PRIVATE FRAMELOOP="$<TARGET_FILE:frameloop>")
add_dependencies(test_frameloop frameloop test_locale)

# The real program, end to end: its sound goes through ALSA to the test services' PulseAudio
# sink "demo", its picture is set beside the capture tool's frame of the same moment.
set(PULSE_ALSA "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:${CMAKE_SOURCE_DIR}/tests/alsa-pulse.conf")
vandrel_test(test_vandrel SOURCES tests/test_vandrel.cpp LIBS vandrel_linux PNG::PNG GL TIMEOUT 600
  ENV ${PULSE_ALSA})
target_compile_definitions(test_vandrel PRIVATE VANDREL="$<TARGET_FILE:vandrel>"
  CAPTURE_TOOL="$<TARGET_FILE:vandrel-capture>")
target_include_directories(test_vandrel PRIVATE ${CMAKE_SOURCE_DIR}/content)   # ogg_fixtures.h
add_dependencies(test_vandrel vandrel vandrel-capture)

# The real program with its dialog answered from the environment and its frames timestamped
# (tests/swap_probe.cpp): for the warm-start tests and bench_startup.
add_executable(vandrel_swaps src/main.cpp src/bx_director.cpp tests/swap_probe.cpp)
target_link_libraries(vandrel_swaps PRIVATE vandrel_linux ${CMAKE_DL_LIBS})
target_link_options(vandrel_swaps PRIVATE -Wl,--wrap=_Z8bxDialogPiS_S_,--wrap=_Z15getTimeIntervalv)
vandrel_sanitize(vandrel_swaps)
add_dependencies(vandrel_swaps content shaders)

vandrel_test(test_warmstart SOURCES tests/test_warmstart.cpp LIBS vandrel_linux GL ENV ${PULSE_ALSA})
target_compile_definitions(test_warmstart PRIVATE VANDREL_SWAPS="$<TARGET_FILE:vandrel_swaps>")
add_dependencies(test_warmstart vandrel_swaps)

# The whole 330 s in real time, in the plain build only (the director's soak, test_soak,
# covers the timeline under the sanitizers). It waits on the clock more than it works, so it
# starts first and runs beside the other suites; "realtime" selects it alone:
# `scripts/with-services ctest --test-dir build -L realtime`.
if(NOT VANDREL_SANITIZE)
  vandrel_test(test_vandrel_soak SOURCES tests/test_vandrel_soak.cpp LIBS vandrel_linux GL
    ENV ${PULSE_ALSA} TIMEOUT 700)
  target_compile_definitions(test_vandrel_soak PRIVATE VANDREL_SWAPS="$<TARGET_FILE:vandrel_swaps>")
  add_dependencies(test_vandrel_soak vandrel_swaps)
  set_tests_properties(test_vandrel_soak PROPERTIES LABELS realtime COST 10000)
endif()
