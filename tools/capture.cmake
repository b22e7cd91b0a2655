# vandrel-capture: frames of the demo at chosen times, headless, as PNG, or one video file with
# the soundtrack through ffmpeg (run it from the run folder).
add_executable(vandrel-capture tools/capture.cpp tools/capture_clock.cpp tools/video.cpp src/vorbis_pcm.cpp)
target_include_directories(vandrel-capture PRIVATE tools)
target_link_libraries(vandrel-capture PRIVATE offscreen vandrel_core PkgConfig::VORBIS)
set_target_properties(vandrel-capture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
vandrel_sanitize(vandrel-capture)
add_dependencies(vandrel-capture content shaders)

# The README's gallery: a few antialiased frames of the timeline, rendered into the build
# folder (gallery/); `gallery_docs` copies them over the tracked docs/gallery/, when asked.
set(GALLERY_DIR ${CMAKE_BINARY_DIR}/gallery)
add_custom_target(gallery
  COMMAND vandrel-capture --size 640x360 --supersample 2 --at 3,10,18,26,42,50,70,90,101.5,110,125,140,160,183.6,185,196,200,230,250,258,270,283,290,305,318,328 --out ${GALLERY_DIR}
  WORKING_DIRECTORY ${RUN_DIR}
  DEPENDS vandrel-capture content shaders
  COMMENT "Capturing the gallery into ${GALLERY_DIR}")
add_custom_target(gallery_docs
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${GALLERY_DIR} ${CMAKE_SOURCE_DIR}/docs/gallery
  DEPENDS gallery
  COMMENT "Copying the gallery over docs/gallery")
