// vandrel.cpp
#include "vandrel.h"
