# Tests of the GL foundation and the OBJ loader: matrix math, shader programs, PNG textures,
# the two-pass renderer, meshes. All but the matrix test run in a headless GL context.
vandrel_test(test_matrix SOURCES tests/test_matrix.cpp LIBS vandrel_core)
vandrel_test(test_shader SOURCES tests/test_shader.cpp tests/malloc_probe.cpp LIBS offscreen GL)
target_link_options(test_shader PRIVATE -Wl,--wrap=malloc,--wrap=aligned_alloc,--wrap=mmap)
vandrel_test(test_texture SOURCES tests/test_texture.cpp tests/malloc_probe.cpp
  LIBS offscreen content_common ZLIB::ZLIB GL)
target_link_options(test_texture PRIVATE -Wl,--wrap=malloc,--wrap=aligned_alloc,--wrap=mmap)
vandrel_test(test_renderer SOURCES tests/test_renderer.cpp LIBS offscreen GL)
vandrel_test(test_mesh3d SOURCES tests/test_mesh3d.cpp LIBS offscreen tinyobjloader GL)

# libFuzzer targets for the three file loaders, built only with clang (README, "Robustness").
include(${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz.cmake OPTIONAL)

# Mipmapped textures on a GL 4.1 context without immutable storage: made as before.
vandrel_test_run(test_texture_gl41 test_texture GL FILTER Texture.Mipmapped* TIMEOUT 120
  ENV MESA_GL_VERSION_OVERRIDE=4.1 MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_storage)
