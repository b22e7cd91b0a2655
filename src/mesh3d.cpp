// mesh3d.cpp
#include "mesh3d.h"
