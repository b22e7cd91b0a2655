// runfolder.h - where the programs find data/ and shaders/: the working folder when it holds
// data/, otherwise the folder the executable sits in (a release folder is self-contained).
#pragma once
#include <string>

// Makes the folder with the demo's files the working directory: the current one when it
// holds "data/", else the executable's own folder when that does; nothing changes when
// neither does (the loaders then say what is missing). Says nothing. Call it once, first
// thing in main, before any file is opened.
void enterRunFolder();

// A path the user gave (a command-line argument) as seen from the folder the program was
// started in, whatever enterRunFolder did.
std::string startedFrom(const std::string &path);
