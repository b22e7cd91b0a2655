# Tests of the GLUT program: its entry and loop under Xvfb with the real freeglut, its sound
# through OpenAL Soft on real back ends, and its part of the director.
# OpenAL Soft reads its configuration once per process, so each back end is a test of its own:
# the wave writer (the mix written to a file in real time) and an output that cannot open.
set(SOUND_TEST_DIR ${CMAKE_BINARY_DIR}/sound-test)
file(MAKE_DIRECTORY ${SOUND_TEST_DIR})
file(WRITE ${SOUND_TEST_DIR}/wave.conf "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\n"
  "period_size = 512\ndither = false\noutput-limiter = false\nhrtf = false\n[wave]\nfile = ${SOUND_TEST_DIR}/out.wav\n")
file(WRITE ${SOUND_TEST_DIR}/none.conf "[general]\ndrivers = wave\n[wave]\nfile =\n")
file(WRITE ${SOUND_TEST_DIR}/pulse.conf "[general]\ndrivers = pulse\n")

# The real glut_main with stand-ins for the director.
add_executable(glutloop src/glut_main.cpp src/allocator.cpp src/runfolder.cpp tests/glutloop_doubles.cpp)
target_link_libraries(glutloop PRIVATE PkgConfig::GLUT)
target_include_directories(glutloop PRIVATE src)
target_compile_definitions(glutloop PRIVATE VANDREL_GLEW)
vandrel_sanitize(glutloop)

# The installed release is the plain build's: the sanitizer build leaves that test out.
if(VANDREL_SANITIZE)
  set(GLUT_PROGRAM_RUNS FILTER -*Installed*)
endif()
vandrel_test(test_glut_program SOURCES tests/test_glut_program.cpp LIBS PkgConfig::X11 GL SHARED TIMEOUT 900 COST 40
  ENV ALSOFT_CONF=${SOUND_TEST_DIR}/none.conf ${GLUT_PROGRAM_RUNS})
target_compile_definitions(test_glut_program PRIVATE GLUTLOOP="$<TARGET_FILE:glutloop>"
  VANDREL_GLUT="$<TARGET_FILE:vandrel_glut>" CAPTURE_TOOL="$<TARGET_FILE:vandrel-capture>"
  CMAKE_COMMAND="${CMAKE_COMMAND}" VANDREL_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_glut_program glutloop vandrel_glut vandrel vandrel-capture)

# The sound and the director's GLUT part, in process (a freeglut window for the GL tests).
vandrel_test(test_glut SOURCES tests/test_glut.cpp src/glut_director.cpp content/oggwrite.cpp
  LIBS vandrel_core_glut vandrel_sound PkgConfig::VORBISENC GL SHARED WAITS TIMEOUT 300 COST 30
  ENV ALSOFT_CONF=${SOUND_TEST_DIR}/wave.conf GTEST_FILTER=-NoSoundDevice.*:LostOutput.*)
target_include_directories(test_glut PRIVATE ${CMAKE_SOURCE_DIR}/content)
# The test can hide AL_SOFT_source_latency from the sound layer, to run its clock without it,
# and refuse the feeder its thread.
target_link_options(test_glut PRIVATE -Wl,--wrap=alIsExtensionPresent -Wl,--wrap=pthread_create
  -Wl,--wrap=alcOpenDevice -Wl,--wrap=alcCreateContext -Wl,--wrap=alcGetIntegerv -Wl,--wrap=alGetSourcei)
target_compile_definitions(test_glut PRIVATE WAVE_OUT="${SOUND_TEST_DIR}/out.wav")
vandrel_test_run(test_glut_nodevice test_glut GL SHARED WAITS TIMEOUT 120 ENV ALSOFT_CONF=${SOUND_TEST_DIR}/none.conf
  FILTER NoSoundDevice.*)
# A PulseAudio server of the test's own, stopped mid-show.
vandrel_test_run(test_glut_lost test_glut GL SHARED WAITS TIMEOUT 120 ENV ALSOFT_CONF=${SOUND_TEST_DIR}/pulse.conf
  FILTER LostOutput.*)
