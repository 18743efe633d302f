#pragma once

// Powers the machine off or ends the user's session. The default talks to logind; tests install a
// fake so that nothing is ever shut down by a test run.
class QSystemPower
{
public:
    virtual ~QSystemPower() = default;

    // At once, without asking running programs; reboots when asked. True when the request was taken.
    virtual bool powerOff(bool reboot) = 0;
    // Ends the login session this process runs in.
    virtual bool terminateSession() = 0;
};
