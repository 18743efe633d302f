#pragma once

#include "ifmsg.h"

#include <QtCore/QString>

#include <mutex>

// The failure switch of the fake command objects: a status above 1 makes the named command fail
// with it ("" for every command); 0 clears it. The fake's handlers and accessors lock m_mutex, which
// guards the switch and whatever else the fake keeps.
class FakeFailureSwitch
{
public:
    void setFailure(const QString& command, int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failCommand = command;
        m_failure = status;
    }

protected:
    // With m_mutex held: true when the command has been failed by the switch.
    bool failsBySwitch(IfCmd* cmd, const QString& name)
    {
        if (m_failure > 1 && (m_failCommand.isEmpty() || m_failCommand == name)) {
            cmd->setError(m_failure);
            return true;
        }
        return false;
    }

    mutable std::mutex m_mutex;
    QString m_failCommand;
    int m_failure = 0;
};
