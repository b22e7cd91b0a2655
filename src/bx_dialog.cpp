// bx_dialog.cpp
#include "bx_dialog.h"
