// bx_x11.cpp
#include "bx_x11.h"
