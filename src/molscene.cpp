// molscene.cpp
#include "molscene.h"
