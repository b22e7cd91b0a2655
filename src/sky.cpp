// sky.cpp
#include "sky.h"
