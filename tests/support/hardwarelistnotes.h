#pragma once

#include "hardware/qhardwaremessages.h"
#include "ifnotify.h"

#include <QtCore/QStringList>

// Keeps the "HardwareListNotify" operations that reach a mirror of "object.hardware", as
// "<operation> <hardwareId>".
class HardwareListNotes : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        IfHardwareListNotify* msg = nullptr;
        if (sender && sender->queryInterface(IfHardwareListNotify::IID, reinterpret_cast<void**>(&msg)) && msg) {
            operations << msg->data().operation + " " + msg->data().hardwareId;
            msg->release();
        }
        return true;
    }
    QStringList operations;
};
