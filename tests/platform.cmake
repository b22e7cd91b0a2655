# Tests of the Linux front end: clock, window and mode switch, setup dialog, frame loop.
# Everything that touches the test services' X server is SHARED (one at a time): the tests
# switch the screen mode, which other X clients running beside them would see.

vandrel_test(test_clock SOURCES tests/test_clock.cpp LIBS vandrel_linux)

# CreateScene in a process of its own, for GL drivers chosen by the environment.
add_executable(x11_probe tests/x11_probe.cpp)
target_link_libraries(x11_probe PRIVATE vandrel_linux)
vandrel_sanitize(x11_probe)

vandrel_test(test_x11 SOURCES tests/test_x11.cpp LIBS vandrel_linux GL SHARED)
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

# The runs that start GTK unwind every allocation's stack with the slow unwinder: GTK and GLib
# have no frame pointers, the fast unwinder stops at their first frame, and tests/lsan.supp
# names the GTK functions that keep memory, which only a whole stack shows. (The other runs keep
# the fast one: it is many times cheaper under Mesa, and they need no such names.)
set(GTK_LSAN_OPTIONS "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:fast_unwind_on_malloc=0")

vandrel_test(test_dialog SOURCES tests/test_dialog.cpp LIBS vandrel_linux SHARED
  ENV LC_ALL=de_DE.UTF-8 LOCPATH=${TEST_LOCPATH} ${GTK_LSAN_OPTIONS})
add_dependencies(test_dialog test_locale)

# The real main, dialog, window and clock with counting stand-ins for director and music.
add_executable(frameloop src/main.cpp tests/frameloop_doubles.cpp)
target_link_libraries(frameloop PRIVATE vandrel_linux ${CMAKE_DL_LIBS})
vandrel_sanitize(frameloop)

vandrel_test(test_frameloop SOURCES tests/test_frameloop.cpp LIBS vandrel_linux GL SHARED COST 50
  ENV LOCPATH=${TEST_LOCPATH} ${GTK_LSAN_OPTIONS})
target_compile_definitions(test_frameloop PRIVATE FRAMELOOP="$<TARGET_FILE:frameloop>")
add_dependencies(test_frameloop frameloop test_locale)

set(PULSE_ALSA "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:${CMAKE_SOURCE_DIR}/tests/alsa-pulse.conf")

# The real program's long runs, in the plain build only: under the sanitizers they would take
# many times as long and add nothing that the director's soak (test_soak), the dialog, window
# and frame-loop tests do not run there already.
if(NOT VANDREL_SANITIZE)
  # The real program with its dialog answered from the environment and its frames timestamped
  # (tests/swap_probe.cpp): for the warm-start and whole-timeline tests and bench_startup.
  add_executable(vandrel_swaps src/main.cpp src/bx_director.cpp tests/swap_probe.cpp)
  target_link_libraries(vandrel_swaps PRIVATE vandrel_linux ${CMAKE_DL_LIBS})
  target_link_options(vandrel_swaps PRIVATE -Wl,--wrap=_Z8bxDialogPiS_S_,--wrap=_Z15getTimeIntervalv,--wrap=_Z13ReadDemoClockv,--wrap=_Z9startTimev
    -Wl,--wrap=_Z14placeStartTimed)
  add_dependencies(vandrel_swaps content shaders)

  # The real program, end to end: its sound goes through ALSA to a null sink of the test's
  # own, its picture is set beside the capture tool's frame of the same moment. The run under
  # a window manager has an X server of its own: openbox's announcements on the root window
  # never reach another suite, whatever becomes of the test.
  vandrel_test(test_vandrel SOURCES tests/test_vandrel.cpp LIBS vandrel_linux PNG::PNG GL SHARED TIMEOUT 600
    COST 30 ENV ${PULSE_ALSA} FILTER -*WindowManager*)
  target_compile_definitions(test_vandrel PRIVATE VANDREL="$<TARGET_FILE:vandrel>"
    CAPTURE_TOOL="$<TARGET_FILE:vandrel-capture>")
  target_include_directories(test_vandrel PRIVATE ${CMAKE_SOURCE_DIR}/content)   # ogg_fixtures.h
  add_dependencies(test_vandrel vandrel vandrel-capture)
  vandrel_test_run(test_vandrel_wm test_vandrel GL OWN_DISPLAY TIMEOUT 600 FILTER *WindowManager*)

  # The first frames after start-up, through the test services' sink "demo".
  vandrel_test(test_warmstart SOURCES tests/test_warmstart.cpp LIBS vandrel_linux GL SHARED ENV ${PULSE_ALSA})
  target_compile_definitions(test_warmstart PRIVATE VANDREL_SWAPS="$<TARGET_FILE:vandrel_swaps>")
  add_dependencies(test_warmstart vandrel_swaps)

  # The whole timeline with sound, each run on an X server and a sink of its own: at eight
  # times the speed in the test command, in real time (330 s) with --long
  # (`scripts/with-services ctest --test-dir build -L long` runs it alone).
  vandrel_test(test_vandrel_fast SOURCES tests/test_vandrel_soak.cpp LIBS vandrel_linux GL OWN_DISPLAY
    ENV ${PULSE_ALSA} FILTER *EightTimes* TIMEOUT 600 COST 60)
  target_compile_definitions(test_vandrel_fast PRIVATE VANDREL_SWAPS="$<TARGET_FILE:vandrel_swaps>")
  target_include_directories(test_vandrel_fast PRIVATE ${CMAKE_SOURCE_DIR}/content)   # ogg_fixtures.h
  add_dependencies(test_vandrel_fast vandrel_swaps)
  vandrel_test_run(test_vandrel_soak test_vandrel_fast GL OWN_DISPLAY LONG ENV ${PULSE_ALSA}
    FILTER *RealTime* TIMEOUT 900 COST 10000)
endif()
