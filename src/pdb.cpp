// pdb.cpp
#include "pdb.h"
