# vandrel-capture: frames of the demo at chosen times, headless, as PNG, or one video file with
# the soundtrack through ffmpeg (run it from the run folder).
add_executable(vandrel-capture tools/capture.cpp tools/capture_clock.cpp tools/video.cpp src/vorbis_pcm.cpp)
target_include_directories(vandrel-capture PRIVATE tools)
target_link_libraries(vandrel-capture PRIVATE offscreen vandrel_core PkgConfig::VORBIS)
set_target_properties(vandrel-capture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
vandrel_sanitize(vandrel-capture)
add_dependencies(vandrel-capture content shaders)

# The README's gallery: the scenes at their best, at 1920x1080, rendered into the build
# folder (gallery/); `gallery_docs` copies them over the tracked docs/gallery/, when asked.
set(GALLERY_DIR ${CMAKE_BINARY_DIR}/gallery)
add_custom_target(gallery
  COMMAND vandrel-capture --size 1920x1080 --at 10,35,42,70,90,110,132,160,181,186,189,210,240,262,283,290,308 --out ${GALLERY_DIR}
  WORKING_DIRECTORY ${RUN_DIR}
  DEPENDS vandrel-capture content shaders
  COMMENT "Capturing the gallery into ${GALLERY_DIR}")
add_custom_target(gallery_docs
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${GALLERY_DIR} ${CMAKE_SOURCE_DIR}/docs/gallery
  DEPENDS gallery
  COMMENT "Copying the gallery over docs/gallery")

# A showreel for those who cannot run the demo: the strongest seconds of each scene, 30 s at
# 1280x720 with the soundtrack, cut together into build/showreel.mp4 (not committed: about
# 32 MB). Each piece is a video of its own from the capture tool; ffmpeg joins them as they
# are (same encoder, same settings).
set(SHOWREEL_PIECES 40:45 99.4:104.4 130:134 185:189 205:209 266:270 300:304)
set(SHOWREEL_DIR ${CMAKE_BINARY_DIR}/showreel)
set(showreel_commands)
set(showreel_list "")
foreach(piece ${SHOWREEL_PIECES})
  string(REPLACE ":" ";" span ${piece})
  list(GET span 0 from)
  list(GET span 1 to)
  string(REPLACE "." "_" name "${from}")
  list(APPEND showreel_commands
    COMMAND vandrel-capture --video ${SHOWREEL_DIR}/piece_${name}.mp4 --size 1280x720 --fps 30 --from ${from} --to ${to})
  string(APPEND showreel_list "file 'piece_${name}.mp4'\n")
endforeach()
file(WRITE ${SHOWREEL_DIR}/pieces.txt "${showreel_list}")
add_custom_target(showreel
  ${showreel_commands}
  COMMAND ffmpeg -hide_banner -loglevel error -nostdin -y -f concat -safe 0 -i ${SHOWREEL_DIR}/pieces.txt -c copy ${CMAKE_BINARY_DIR}/showreel.mp4
  WORKING_DIRECTORY ${RUN_DIR}
  DEPENDS vandrel-capture content shaders
  COMMENT "Rendering the showreel into ${CMAKE_BINARY_DIR}/showreel.mp4")
