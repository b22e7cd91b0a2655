# The ant scene: camera path, shared projection, frames with the ant in view, missing files;
# and its content generators.
vandrel_test(test_antscene SOURCES tests/test_antscene.cpp LIBS offscreen vandrel_core GL)
vandrel_test(test_ant_content SOURCES tests/test_ant_content.cpp LIBS content_common)
target_compile_definitions(test_ant_content PRIVATE GEN_ANT_MESHES="$<TARGET_FILE:gen_ant_meshes>"
  GEN_ANT_TEXTURES="$<TARGET_FILE:gen_ant_textures>")
