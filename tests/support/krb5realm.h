#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

// A throw-away Kerberos realm for tests: configuration, database and a krb5kdc on a free
// 127.0.0.1 port, all inside a temporary directory. While started, this process' Kerberos
// environment (KRB5_CONFIG, KRB5_KDC_PROFILE, KRB5_KTNAME, KRB5CCNAME, KRB5_CLIENT_KTNAME,
// KRB5RCACHEDIR, NTLM_USER_FILE; NTLMUSER unset) points into the directory; stop() (or the
// destructor) ends the KDC and restores the environment. Every wait is bounded.
class QKrb5Realm
{
public:
    explicit QKrb5Realm(const QString& realm = QStringLiteral("HUX.TEST"));
    ~QKrb5Realm();
    QKrb5Realm(const QKrb5Realm&) = delete;
    QKrb5Realm& operator=(const QKrb5Realm&) = delete;

    // The MIT Kerberos programs that are not installed (empty when all are there).
    static QString missingTools();

    bool start(QString* error);
    void stop();
    bool isRunning() const;

    // A principal with a password.
    bool addPrincipal(const QString& name, const QString& password, QString* error);
    // A principal with a random key, exported to the keytab (the server keytab when empty).
    bool addServicePrincipal(const QString& name, QString* error, const QString& keytab = QString());
    // The current keys of a principal into a keytab, without changing them.
    bool exportKeytab(const QString& name, const QString& keytab, QString* error);
    // A ticket-granting ticket into the default credential cache, from a keytab or a password.
    bool kinitKeytab(const QString& name, const QString& keytab, QString* error);
    bool kinitPassword(const QString& name, const QString& password, QString* error);
    // Empties the default credential cache.
    void kdestroy();
    // Writes the NTLM user file (lines "DOMAIN:user:password").
    bool writeNtlmUsers(const QStringList& lines, QString* error);

    QString realm() const { return m_realm; }
    quint16 port() const { return m_port; }
    QString dir() const;
    QString path(const QString& name) const;
    QString serverKeytab() const { return path(QStringLiteral("server.keytab")); }
    QString ccache() const { return path(QStringLiteral("ccache")); }
    QString ntlmUserFile() const { return path(QStringLiteral("ntlm_users")); }
    // The KDC's log, for failure messages.
    QString kdcLog() const;

private:
    bool run(const QString& program, const QStringList& args, QString* error, const QByteArray& input = {});
    bool writeConfig(QString* error);
    bool startKdc(QString* error);
    void setEnvironment();
    void restoreEnvironment();

    QString m_realm;
    quint16 m_port = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_kdc;
    QHash<QByteArray, QByteArray> m_savedEnv;
    QHash<QByteArray, bool> m_hadEnv;
    bool m_envSet = false;
};
