# The fractal scene: its generator and capacity check, the failed allocation (malloc fails on
# demand), the wall and the shaft as the GL calls of a frame, and frames on a headless context.
vandrel_test(test_fractal SOURCES tests/test_fractal.cpp tests/malloc_probe.cpp LIBS offscreen vandrel_core GL)
target_link_options(test_fractal PRIVATE -Wl,--wrap=malloc,--wrap=aligned_alloc,--wrap=mmap -Wl,--wrap=glUseProgram
  -Wl,--wrap=glUniformMatrix4fv -Wl,--wrap=glBindVertexArray -Wl,--wrap=glDrawElements)
