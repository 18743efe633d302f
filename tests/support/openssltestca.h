#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

// A throw-away certificate authority made with the openssl program inside a temporary directory:
// a CA, certificates it signs (leaf certificates for servers and clients, PEM, EC P-256 keys), and a
// second, unrelated CA for certificates that must be refused. Every run of openssl is bounded.
class QOpenSslTestCa
{
public:
    QOpenSslTestCa();
    QOpenSslTestCa(const QOpenSslTestCa&) = delete;
    QOpenSslTestCa& operator=(const QOpenSslTestCa&) = delete;

    static bool isAvailable();

    // Makes both CAs; false with the reason when openssl fails.
    bool create(QString* error);
    // A certificate for commonName with the given subject alternative names ("DNS:localhost",
    // "IP:127.0.0.1"), signed by this CA or by the unrelated one; files <name>.pem and <name>.key.
    bool issue(const QString& name, const QString& commonName, const QStringList& altNames, QString* error,
        bool byRogueCa = false);

    QString caFile() const { return path(QStringLiteral("ca.pem")); }
    QString rogueCaFile() const { return path(QStringLiteral("rogueca.pem")); }
    QString certificateFile(const QString& name) const { return path(name + QStringLiteral(".pem")); }
    QString keyFile(const QString& name) const { return path(name + QStringLiteral(".key")); }
    QString path(const QString& file) const { return m_dir.filePath(file); }

private:
    bool run(const QStringList& arguments, QString* error);
    bool makeCa(const QString& name, const QString& commonName, QString* error);

    QTemporaryDir m_dir;
    int m_serial = 100;
};
