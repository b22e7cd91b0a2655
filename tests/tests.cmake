# The test suite: GoogleTest executables registered with CTest.
#
# vandrel_test(NAME SOURCES a.cpp ... [LIBS lib ...] [ENV VAR=value ...] [GL] [SHARED] [OWN_DISPLAY]
#              [WAITS] [LONG] [FILTER pattern] [TIMEOUT s] [COST s])
# builds the suite NAME and registers it; vandrel_test_run(NAME EXE ...) registers one more run
# of an existing suite's executable with the same options (after SOURCES and LIBS).
# Tests run in the run folder, so "data/..." and "shaders/..." resolve as in the demo.
#  GL           the suite draws with OpenGL (label "gl"). Headless suites (EGL surfaceless)
#               run two at a time: llvmpipe shares the two cores between them.
#  SHARED       the suite uses the test services' X server or their sink "demo": such suites
#               switch screen modes, grab the keyboard or play into that sink, which other
#               clients would see, so they run one at a time (lock "services").
#  OWN_DISPLAY  the suite runs under an X server of its own (tests/with-own-display).
#  WAITS        the suite spends most of its time waiting for sound played at its own pace
#               (a fifth or less of its time on a core). Every other run holds one of the
#               "cores" that scripts/test shares out (RESOURCE_GROUPS, two of them) and runs at
#               a lower priority (nice 10); a waiting run holds none, so it runs beside two
#               that draw, and gets a core the moment its sound needs one.
#  LONG         only `scripts/test --long` runs it (label "long").
#  FILTER       the GoogleTest filter of this run (a run that selects no test fails).
#  COST         about how long the run takes, in seconds on the 2-core machine: ctest starts
#               the longest runs first, so the short ones fill the other core beside them.
# In the sanitizer build every run's name ends in "_asan" and carries the label "sanitizers"
# (the plain build's runs carry "plain"): scripts/test runs both builds' suites in one ctest
# session, two at a time.
find_package(GTest REQUIRED)

# Mesa's software driver, loaded into every process of the sanitizer build's tests before the
# program starts, so that it is still loaded when LeakSanitizer looks at the heap at exit
# (tests/lsan.supp suppresses its allocations by its name); and behind it tests/driver_blocks.c
# (not instrumented), which keeps the driver's large per-draw blocks for reuse instead of the
# sanitizer mapping each one afresh.
if(VANDREL_SANITIZE)
  find_file(MESA_SOFTWARE_DRIVER swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri
    /usr/lib64/dri /usr/lib/dri NO_DEFAULT_PATH)
  add_library(driver_blocks MODULE tests/driver_blocks.c)
  target_link_libraries(driver_blocks PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
  # Requests it passes on leave as tail calls and its own frames keep a frame pointer, so the
  # sanitizer's reports still begin at the function of ours that asked (checked with a leak).
  target_compile_options(driver_blocks PRIVATE -fno-omit-frame-pointer)
endif()

function(vandrel_test_run name exe)
  cmake_parse_arguments(T "GL;SHARED;OWN_DISPLAY;WAITS;LONG" "TIMEOUT;FILTER;COST" "ENV" ${ARGN})
  if(VANDREL_SANITIZE)
    set(name ${name}_asan)
    set(labels sanitizers)
  else()
    set(labels plain)
  endif()
  set(command $<TARGET_FILE:${exe}>)
  if(T_OWN_DISPLAY)
    set(command ${CMAKE_SOURCE_DIR}/tests/with-own-display ${command})
  endif()
  if(NOT T_WAITS)
    set(command nice -n 10 ${command})
  endif()
  add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${RUN_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # GoogleTest ends a run that selects no test (a filter that no longer matches) with status
  # 0; here such a run fails. So does one that leaves a sound device open: OpenAL Soft keeps
  # open devices in a list of its own until it unloads, after LeakSanitizer's look, and says
  # "alc_cleanup: N devices not closed" then.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    FAIL_REGULAR_EXPRESSION "Running 0 tests from;devices not closed")
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
  if(T_GL)
    list(APPEND labels gl)
  endif()
  if(T_LONG)
    list(APPEND labels long)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  if(T_SHARED)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK services)
  endif()
  if(NOT T_WAITS)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS cores:1)
  endif()
  if(T_FILTER)
    list(APPEND T_ENV GTEST_FILTER=${T_FILTER})
  endif()
  if(MESA_SOFTWARE_DRIVER)
    list(APPEND T_ENV LD_PRELOAD=${MESA_SOFTWARE_DRIVER}:$<TARGET_FILE:driver_blocks>)
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# A test's own code is read by a failure's message, not a debugger: functions and lines are
# enough (a third less compile time than full debug information). It runs little and is
# compiled twice, so it is optimised lightly (-O1: a fifth less compile time than -O2). Every
# suite is compiled with -pthread, as those that use GTK's or the sound libraries' flags are, so
# that all of them can take the same precompiled headers.
set(TEST_COMPILE_OPTIONS -O1 -g1 -pthread)
# The test framework and the standard headers most tests include, compiled once per build and
# taken by every suite's sources (about a second less for each of them).
add_library(test_headers OBJECT tests/test_headers.cpp)
target_link_libraries(test_headers PRIVATE GTest::gtest)
target_compile_options(test_headers PRIVATE ${TEST_COMPILE_OPTIONS})
target_precompile_headers(test_headers PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstdio> <cstdlib>
  <cstring> <fstream> <functional> <map> <sstream> <string> <vector>)
vandrel_sanitize(test_headers)

function(vandrel_test name)
  cmake_parse_arguments(T "GL;SHARED;OWN_DISPLAY;WAITS;LONG" "TIMEOUT;FILTER;COST" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  target_compile_options(${name} PRIVATE ${TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM test_headers)
  target_compile_definitions(${name} PRIVATE
    VANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANDREL_RUN_DIR="${RUN_DIR}")
  vandrel_sanitize(${name})
  add_dependencies(${name} content shaders)
  if(MESA_SOFTWARE_DRIVER)
    add_dependencies(${name} driver_blocks)
  endif()
  set(run)
  foreach(flag GL SHARED OWN_DISPLAY WAITS LONG)
    if(T_${flag})
      list(APPEND run ${flag})
    endif()
  endforeach()
  foreach(option TIMEOUT FILTER COST)
    if(T_${option})
      list(APPEND run ${option} ${T_${option}})
    endif()
  endforeach()
  if(T_ENV)
    list(APPEND run ENV ${T_ENV})
  endif()
  vandrel_test_run(${name} ${name} ${run})
endfunction()

file(GLOB TEST_MODULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cmake)
list(REMOVE_ITEM TEST_MODULES ${CMAKE_SOURCE_DIR}/tests/tests.cmake)
foreach(m ${TEST_MODULES})
  include(${m})
endforeach()
