vandrel_test(test_offscreen SOURCES tests/test_offscreen.cpp LIBS offscreen GL)
