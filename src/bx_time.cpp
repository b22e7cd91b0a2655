// bx_time.cpp
#include "bx_time.h"
