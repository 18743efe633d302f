#pragma once

#include "qsystempower.h"

// The system's login manager (org.freedesktop.login1) on the system bus. logind's own polkit rules
// decide whether the user may power the machine off.
class QLogindPower : public QSystemPower
{
public:
    bool powerOff(bool reboot) override;
    bool terminateSession() override;
};
