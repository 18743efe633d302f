#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// What the crash report sender needs of the central-server client plugin "CsClient", which is not
// part of this program: the station id sent with each report. A plugin answers it through its
// queryInterface without adding a reference.
class IfCentralServerClient : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{60A1733C-8438-429D-AEBD-E596D8CDB2FE}")
    virtual QString stationId() const = 0;
};
