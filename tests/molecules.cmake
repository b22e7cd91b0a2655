# The PDB loader on real Debian structures and on texts that show its mends; the sphere
# meshes and the molecule scene on a headless context. The loader test fails malloc on
# demand, the GL test realloc, and records the scene's calls into GL and the sky.
vandrel_test(test_pdb SOURCES tests/test_pdb.cpp LIBS vandrel_core)
target_link_options(test_pdb PRIVATE -Wl,--wrap=malloc)

vandrel_test(test_molscene SOURCES tests/test_molscene.cpp LIBS offscreen vandrel_core GL)
target_link_options(test_molscene PRIVATE
  -Wl,--wrap=realloc -Wl,--wrap=_Z7drawSkyPKfS0_f -Wl,--wrap=glUseProgram -Wl,--wrap=glUniform1i
  -Wl,--wrap=glUniform1f -Wl,--wrap=glUniformMatrix4fv -Wl,--wrap=glDrawElements)

# libFuzzer target for the PDB loader, with the clang build of tests/fuzz (VANDREL_FUZZ=ON):
#   build-fuzz/fuzz_pdb -max_total_time=60 -max_len=4096 tests/fuzz/corpus/pdb
if(VANDREL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_pdb tests/fuzz/fuzz_pdb.cpp src/pdb.cpp)
  target_include_directories(fuzz_pdb PRIVATE src)
  target_compile_options(fuzz_pdb PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
  target_link_options(fuzz_pdb PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_pdb PRIVATE PkgConfig::GLX)
endif()
