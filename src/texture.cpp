// texture.cpp
#include "texture.h"
