// load_watch.h - whether everything a frame benchmark loaded did load (bench/load_watch.cpp).
#pragma once

// True when no shader, program, image, mesh or molecule has failed to load so far; otherwise
// false after one line, naming `program`, that says so and where to run it from.
bool benchLoaded(const char *program);
