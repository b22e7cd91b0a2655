# Tests of the greetings tunnel: the scene on a headless context (its calls into GL recorded
# through --wrap), the scene through the frame-capture tool, and its content generators.
vandrel_test(test_greetings SOURCES tests/test_greetings.cpp LIBS offscreen vandrel_core GL)
target_link_options(test_greetings PRIVATE -Wl,--wrap=glUseProgram -Wl,--wrap=glUniform1i
  -Wl,--wrap=glUniformMatrix4fv -Wl,--wrap=glBindTexture -Wl,--wrap=glDrawElements)

# The comparisons of captured frames replay minutes of the tunnel: plain build only (the
# replay itself runs under the sanitizers in test_capture).
if(NOT VANDREL_SANITIZE)
  vandrel_test(test_greetings_capture SOURCES tests/test_greetings_capture.cpp LIBS PNG::PNG GL COST 13)
  target_compile_definitions(test_greetings_capture PRIVATE CAPTURE_TOOL="$<TARGET_FILE:vandrel-capture>")
  add_dependencies(test_greetings_capture vandrel-capture)
endif()

vandrel_test(test_greetings_content SOURCES tests/test_greetings_content.cpp LIBS PNG::PNG)
target_compile_definitions(test_greetings_content PRIVATE GEN_GREET_MESHES="$<TARGET_FILE:gen_greet_meshes>"
  GEN_GREET_LOGOS="$<TARGET_FILE:gen_greet_logos>")
