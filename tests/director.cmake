# Tests of the director, the night-sky dome, the frame-capture tool and the content generators.

# The director against recording stand-ins of the scenes, the sky and the per-program hooks
# (the stand-ins are linked in place of the real modules of vandrel_core).
vandrel_test(test_director SOURCES tests/test_director.cpp LIBS offscreen vandrel_core GL)

# The night-sky dome: coverage and direction mapping from every scene's camera, bad inputs.
vandrel_test(test_sky SOURCES tests/test_sky.cpp LIBS offscreen vandrel_core GL)

# The frame-capture tool end to end (a headless GL process of its own).
vandrel_test(test_capture SOURCES tests/test_capture.cpp LIBS PNG::PNG GL TIMEOUT 600 COST 90)
target_compile_definitions(test_capture PRIVATE CAPTURE_TOOL="$<TARGET_FILE:vandrel-capture>")
add_dependencies(test_capture vandrel-capture)

# The video export through the real ffmpeg (Debian's package): streams, lengths, the first
# picture and the first samples, signals mid-export, stand-ins for an ffmpeg that goes wrong,
# and a PATH without ffmpeg. The exports run in the plain build; under the sanitizers only the
# tool's way out without ffmpeg, and a failed wait.
if(VANDREL_SANITIZE)
  set(VIDEO_RUNS FILTER *WithoutFfmpeg*:*AWaitThatFails*)
endif()
vandrel_test(test_video SOURCES tests/test_video.cpp tools/video.cpp src/vorbis_pcm.cpp
  LIBS PNG::PNG PkgConfig::VORBIS GL TIMEOUT 600 COST 40 ${VIDEO_RUNS})
target_include_directories(test_video PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(test_video PRIVATE CAPTURE_TOOL="$<TARGET_FILE:vandrel-capture>")
add_dependencies(test_video vandrel-capture)

# The content generators of the logos, the dome, the night sky, the molecules and the music
# give the same bytes every run; the music, the slow one, in a run of its own.
vandrel_test(test_content_director SOURCES tests/test_content.cpp LIBS PNG::PNG COST 10 FILTER -SlowContent.*)
target_compile_definitions(test_content_director PRIVATE GEN_OVERLAY="$<TARGET_FILE:gen_overlay>"
  GEN_SKY_DOME="$<TARGET_FILE:gen_sky_dome>" GEN_NIGHT_SKY="$<TARGET_FILE:gen_night_sky>"
  GEN_MOLECULES="$<TARGET_FILE:gen_molecules>" GEN_MUSIC="$<TARGET_FILE:gen_music>")
vandrel_test_run(test_content_music test_content_director FILTER SlowContent.* COST 8)

# The whole timeline through the real director at a small size (four frames a second and
# every cut in the plain build, every tenth of a second in the long run, two frames a second
# and every cut under the sanitizers): no sanitizer report, no allocation (malloc, new, mmap)
# from the demo's code and no GL object made in a frame, no growth of memory.
set(GL_OBJECT_WRAPS)
foreach(f glGenBuffers glGenVertexArrays glGenTextures glGenFramebuffers glGenRenderbuffers glGenQueries
    glGenSamplers glGenTransformFeedbacks glGenProgramPipelines glFenceSync glCreateShader glCreateProgram
    glCreateShaderProgramv)
  list(APPEND GL_OBJECT_WRAPS -Wl,--wrap=${f})
endforeach()
# llvmpipe draws in the test's own thread (LP_NUM_THREADS=0): with its threads, how much
# scratch memory it pools depended on how far they fell behind the program on a busy machine
# (once in a fresh-clone run the second pass's resident memory grew by 15 MB; the same CPU time
# without them, and 37 MB less resident memory).
vandrel_test(test_soak SOURCES tests/test_soak.cpp tests/malloc_probe.cpp tools/capture_clock.cpp
  LIBS offscreen vandrel_core GL TIMEOUT 900 COST 45 FILTER -*EveryTenth* ENV LP_NUM_THREADS=0)
target_include_directories(test_soak PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_options(test_soak PRIVATE -Wl,--wrap=malloc,--wrap=aligned_alloc,--wrap=calloc,--wrap=realloc,--wrap=mmap
  ${GL_OBJECT_WRAPS})
if(NOT VANDREL_SANITIZE)
  vandrel_test_run(test_soak_long test_soak GL LONG TIMEOUT 1200 FILTER *EveryTenth* ENV LP_NUM_THREADS=0)
endif()

# The images the director has decoded ahead against those the real sky and scenes load.
vandrel_test(test_image_order SOURCES tests/test_image_order.cpp tools/capture_clock.cpp
  LIBS offscreen vandrel_core GL)
target_include_directories(test_image_order PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_options(test_image_order PRIVATE -Wl,--wrap=_Z14loadPNGTexturePKc
  -Wl,--wrap=_Z23loadMipmappedPNGTexturePKcj -Wl,--wrap=_Z18beginDecodingAheadPKPKci)
