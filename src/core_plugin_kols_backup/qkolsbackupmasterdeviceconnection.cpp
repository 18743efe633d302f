#include "qkolsbackupmasterdeviceconnection.h"

#include <mutex>

void QKolsBackupMasterDeviceConnection::set(const QKolsBackupConnection& connection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_address = connection.address;
    m_port = connection.port;
    m_login = connection.login;
    m_password = connection.password;
}

QKolsBackupConnection QKolsBackupMasterDeviceConnection::get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QKolsBackupConnection result;
    result.address = m_address;
    result.port = m_port;
    result.login = m_login;
    result.password = m_password;
    return result;
}
