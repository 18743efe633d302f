#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

// One profile of the address book: a local profile (the workstation alone) or a server profile
// (a login to the central server). A value type.
class QConnectionAddress
{
public:
    QString id() const { return m_id; }
    bool serverManager() const { return m_serverManager; }
    QString address() const { return m_address; }
    int port() const { return m_port; }
    QString login() const { return m_login; }
    QString password() const { return m_password; }
    QString description() const { return m_description; }
    QString imagePath() const { return m_imagePath; }
    QString protectPassword() const { return m_protectPassword; }
    bool domainLogin() const { return m_domainLogin; }
    bool proxy() const { return m_proxy; }
    bool syncSettings() const { return m_syncSettings; }

    // False also clears syncSettings.
    void setServerManager(bool value);
    // Holds only while serverManager is set.
    void setSyncSettings(bool value);

    bool isValid() const { return !m_id.isEmpty(); }
    // A local profile always; a server profile with an address, a port above 0 and either both
    // login and password or the domain login.
    bool isComplete() const;

    // A server address typed with its port, "host:port" or "[IPv6 address]:port" (port 1 to 65535):
    // the host and the port, true. Anything else (a bare IPv6 address among it) gives false and
    // leaves both untouched.
    static bool splitHostPort(const QString& text, QString* host, int* port);
    // The host and port a connection goes to: a port typed in the address wins over the port field.
    QString host() const;
    int hostPort() const;

    // The stored map; "password" is the login password as given here (the book protects it),
    // "protectPassword" the scrambled profile password.
    QVariantMap toVariant() const;
    // Overwrites every field; a missing key gives empty, 0 or false (no port: 0).
    void fromVariant(const QVariantMap& map);

    // Written directly by the editing dialog and the default profile.
    QString m_id;
    bool m_serverManager = false;
    QString m_address;
    int m_port = 4321;
    QString m_login;
    QString m_password;
    QString m_description;
    QString m_imagePath;
    QString m_protectPassword;
    bool m_domainLogin = false;
    bool m_proxy = false;
    bool m_syncSettings = false;
};
