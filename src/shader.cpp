// shader.cpp
#include "shader.h"
