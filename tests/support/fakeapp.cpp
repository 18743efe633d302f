#include "fakeapp.h"

// Everything is inline; the source keeps the one-pair-per-fake layout of the support library.
