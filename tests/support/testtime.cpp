#include "testtime.h"

#ifndef HUX_TEST_TIME_FACTOR
#define HUX_TEST_TIME_FACTOR 1
#endif

int hux_test::timeFactor() { return HUX_TEST_TIME_FACTOR; }
