# The atom scene on a headless context: camera and lights, buffer and uniforms, draw order,
# a light buffer that cannot be mapped, missing files, frames; and its content generator.
# The scene test records the scene's calls into GL and the sky through --wrap.
vandrel_test(test_atomscene SOURCES tests/test_atomscene.cpp LIBS offscreen vandrel_core GL)
target_link_options(test_atomscene PRIVATE
  -Wl,--wrap=_Z7drawSkyPKfS0_f -Wl,--wrap=glUseProgram -Wl,--wrap=glUniformMatrix4fv -Wl,--wrap=glUniform3fv
  -Wl,--wrap=glUniform1f -Wl,--wrap=glDrawElements -Wl,--wrap=glDrawArrays -Wl,--wrap=glMapBufferRange
  -Wl,--wrap=glUnmapBuffer)

vandrel_test(test_atom_content SOURCES tests/test_atom_content.cpp LIBS vandrel_core)
target_compile_definitions(test_atom_content PRIVATE GEN_ATOM="$<TARGET_FILE:gen_atom>")
