# The closing scene: camera, earth turn, draw order, the embryo's two outputs, a failed second
# link, frames and the continents' orientation on a headless context (drawSky, glUseProgram and
# glDrawElements are wrapped to record a frame); and its content generators.
vandrel_test(test_embryo SOURCES tests/test_embryo.cpp LIBS offscreen vandrel_core PNG::PNG GL)
target_link_options(test_embryo PRIVATE
  -Wl,--wrap=_Z7drawSkyPKfS0_f -Wl,--wrap=glUseProgram -Wl,--wrap=glDrawElements)

vandrel_test(test_embryo_content SOURCES tests/test_embryo_content.cpp LIBS vandrel_core PNG::PNG)
target_compile_definitions(test_embryo_content PRIVATE
  GEN_EMBRYO_MESHES="$<TARGET_FILE:gen_embryo_meshes>" GEN_EARTH_TEXTURE="$<TARGET_FILE:gen_earth_texture>")
