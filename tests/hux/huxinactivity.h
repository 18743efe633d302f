// The program's automatic logout as a road sets it: the options of the test configuration that
// shorten its second and its check, with no warning time.
#pragma once

#include "testtime.h"

#include <QtCore/QStringList>

namespace huxinactivity {

// The test configuration's second is 100 ms as this build and this machine need it, scaled as the
// waits are: a timeout counted in those seconds then holds the road's own steps between two inputs
// (each up to a scaled wait) and the slower program under them, as it does on a quiet machine.
inline QStringList quickLogout()
{
    return { "-debug.Hux.testConfig", "1", "-hux.userInactivity.warningTimeoutSec", "0",
        "-debug.userInactivity.checkIntervalMs", "200", "-debug.userInactivity.timeUnitMs",
        QString::number(hux_test::scaledMsec(100)) };
}

} // namespace huxinactivity
