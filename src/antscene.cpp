// antscene.cpp
#include "antscene.h"
