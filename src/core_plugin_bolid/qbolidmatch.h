#pragma once

#include "dvrevents/qdvreventsmessages.h"

#include <QtCore/QString>

// What a Bolid scheduler event asks of a server event carrying a panel message. The event's data
// holds the message as comma-separated parts: code, then element, device, pult and port addresses.
struct QBolidFilter
{
    qint32 type = 0; // 0 or below: any
    qint32 severity = -1; // below 0: any
    qint32 source = -1; // below 0: any
    QString user; // empty: any
    QString dvrId; // empty: any; events of "kols" always pass
    QString messageCode; // always compared, also when empty
    QString addrElement; // empty: any
    QString addrDevice;
    QString addrPult;
    QString addrPort;
};

// Whether the event passes the filter. A missing address part compares as empty text; no part beyond
// the last one is read.
bool bolidEventMatches(const QBolidFilter& filter, const QDvrEvent& event);
