#pragma once

// How the backup reaches the backup service of the local device itself. The four values are read and
// written together, from any thread; the password stays in memory only.

#include "kolsbackup/qkolsbackuprecords.h"

#include <mutex>

class QKolsBackupMasterDeviceConnection
{
public:
    virtual ~QKolsBackupMasterDeviceConnection() = default;

    void set(const QKolsBackupConnection& connection);
    QKolsBackupConnection get() const;

private:
    mutable std::mutex m_mutex; // std::mutex: ThreadSanitizer sees it
    QString m_address;
    qint32 m_port = 4000;
    QString m_login;
    QString m_password;
};
