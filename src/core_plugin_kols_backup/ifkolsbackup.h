#pragma once

#include "ifunknown.h"
#include "kolsbackup/qkolsbackuprecords.h"

// The backup plugin's own interface: the connection through which backups of the local device itself
// reach its backup service. Both calls work from any thread.
class IfKolsBackup
{
public:
    Q_INTERFACE_ID("{0AB24696-FD98-41B4-A63B-5DE077CDCBFE}")

    virtual void setMasterDeviceConnection(const QKolsBackupConnection& connection) = 0;
    virtual QKolsBackupConnection masterDeviceConnection() = 0;

protected:
    ~IfKolsBackup() = default;
};
