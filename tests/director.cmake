# Tests of the director, the night-sky dome, the frame-capture tool and the content generators.

# The director against recording stand-ins of the scenes, the sky and the per-program hooks
# (the stand-ins are linked in place of the real modules of vandrel_core).
vandrel_test(test_director SOURCES tests/test_director.cpp LIBS offscreen vandrel_core GL)

# The night-sky dome: coverage and direction mapping from every scene's camera, bad inputs.
vandrel_test(test_sky SOURCES tests/test_sky.cpp LIBS offscreen vandrel_core GL)
