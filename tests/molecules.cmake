# The PDB loader on real Debian structures and on texts that show its mends; the sphere
# meshes and the molecule scene on a headless context. The loader test fails malloc on
# demand, the GL test realloc, and records the scene's calls into GL and the sky.
vandrel_test(test_pdb SOURCES tests/test_pdb.cpp LIBS vandrel_core)
target_link_options(test_pdb PRIVATE -Wl,--wrap=malloc)

vandrel_test(test_molscene SOURCES tests/test_molscene.cpp LIBS offscreen vandrel_core GL)
target_link_options(test_molscene PRIVATE
  -Wl,--wrap=realloc -Wl,--wrap=_Z7drawSkyPKfS0_f -Wl,--wrap=glUseProgram -Wl,--wrap=glUniform1i
  -Wl,--wrap=glUniform1f -Wl,--wrap=glUniformMatrix4fv -Wl,--wrap=glDrawElements)
