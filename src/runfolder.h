// runfolder.h - where the programs find data/ and shaders/: the working folder when it holds
// the demo's own files, otherwise the folder the executable sits in (a release folder is
// self-contained).
#pragma once
#include <string>

// Makes the folder with the demo's files the working directory: the current one when it
// holds "shaders/post.vs" and "data/mantra.ogg", else the executable's own folder (links
// resolved) when that does. When neither does nothing changes: one line names the two
// folders looked in, and the loaders then say what is missing. Call it once, first thing in
// main, before any file is opened.
void enterRunFolder();

// A path the user gave (a command-line argument) as seen from the folder the program was
// started in, whatever enterRunFolder did.
std::string startedFrom(const std::string &path);
