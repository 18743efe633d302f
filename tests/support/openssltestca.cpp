#include "openssltestca.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace {

const QString Openssl = QStringLiteral("openssl");

} // namespace

QOpenSslTestCa::QOpenSslTestCa() = default;

bool QOpenSslTestCa::isAvailable() { return !QStandardPaths::findExecutable(Openssl).isEmpty(); }

bool QOpenSslTestCa::run(const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Openssl, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        *error = QStringLiteral("openssl %1 did not run").arg(arguments.value(0));
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2")
                     .arg(arguments.join(' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool QOpenSslTestCa::makeCa(const QString& name, const QString& commonName, QString* error)
{
    return run(
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=" + commonName, "-addext",
            "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign" },
        error);
}

bool QOpenSslTestCa::create(QString* error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    return makeCa(QStringLiteral("ca"), QStringLiteral("Hux Test CA"), error)
        && makeCa(QStringLiteral("rogueca"), QStringLiteral("Hux Rogue CA"), error);
}

bool QOpenSslTestCa::issue(const QString& name, const QString& commonName, const QStringList& altNames,
    QString* error, bool byRogueCa)
{
    const QString ca = byRogueCa ? QStringLiteral("rogueca") : QStringLiteral("ca");
    QFile extensions(path(name + ".ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = extensions.errorString();
        return false;
    }
    QByteArray text = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage=serverAuth,clientAuth\n";
    if (!altNames.isEmpty())
        text += "subjectAltName=" + altNames.join(',').toLatin1() + "\n";
    extensions.write(text);
    extensions.close();
    return run({ "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   name + ".key", "-out", name + ".csr", "-subj", "/CN=" + commonName },
               error)
        && run(
            { "x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-set_serial",
                QString::number(++m_serial), "-days", "2", "-out", name + ".pem", "-extfile", name + ".ext" },
            error);
}
