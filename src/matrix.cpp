// matrix.cpp
#include "matrix.h"
