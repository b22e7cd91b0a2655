// bx_music.cpp
#include "bx_music.h"
