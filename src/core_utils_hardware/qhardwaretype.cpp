// The module's interfaces are header-only; this file gives the library a translation unit.
#include "ifhardwaremanager.h"
