#include "krb5realm.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kProgramTimeoutMs = 30000;
const int kKdcReadyMs = 15000;
const char* const kEnvNames[] = { "KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5_KTNAME", "KRB5CCNAME",
    "KRB5_CLIENT_KTNAME", "NTLM_USER_FILE", "NTLMUSER", "KRB5RCACHEDIR", "KRB5_TRACE" };

QString findTool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name,
            { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                QStringLiteral("/usr/local/sbin") });
    return found;
}

// A port free for both TCP and UDP on 127.0.0.1, found by letting the system pick one.
quint16 freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
        if (tcp < 0)
            return 0;
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof(addr);
        quint16 port = 0;
        if (::bind(tcp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0
            && ::getsockname(tcp, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
        bool udpFree = false;
        if (udp >= 0 && port != 0)
            udpFree = ::bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        if (udp >= 0)
            ::close(udp);
        ::close(tcp);
        if (port != 0 && udpFree)
            return port;
    }
    return 0;
}

bool canConnect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const QString& path, const QByteArray& data, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace

QKrb5Realm::QKrb5Realm(const QString& realm)
    : m_realm(realm)
{
}

QKrb5Realm::~QKrb5Realm() { stop(); }

QString QKrb5Realm::missingTools()
{
    QStringList missing;
    for (const char* tool : { "krb5kdc", "kdb5_util", "kadmin.local", "kinit", "kdestroy" })
        if (findTool(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    return missing.join(QStringLiteral(", "));
}

QString QKrb5Realm::dir() const { return m_dir ? m_dir->path() : QString(); }

QString QKrb5Realm::path(const QString& name) const { return m_dir ? m_dir->filePath(name) : QString(); }

QString QKrb5Realm::kdcLog() const
{
    QFile f(path(QStringLiteral("kdc.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(4000)) : QString();
}

bool QKrb5Realm::isRunning() const { return m_kdc && m_kdc->state() == QProcess::Running; }

bool QKrb5Realm::run(const QString& program, const QStringList& args, QString* error, const QByteArray& input)
{
    const QString tool = findTool(program);
    if (tool.isEmpty()) {
        if (error)
            *error = program + QStringLiteral(" is not installed");
        return false;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KRB5_CONFIG"), path(QStringLiteral("krb5.conf")));
    env.insert(QStringLiteral("KRB5_KDC_PROFILE"), path(QStringLiteral("kdc.conf")));
    env.insert(QStringLiteral("KRB5CCNAME"), QStringLiteral("FILE:") + ccache());
    env.remove(QStringLiteral("KRB5_TRACE"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForStarted(kProgramTimeoutMs)) {
        if (error)
            *error = program + QStringLiteral(" did not start: ") + p.errorString();
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kProgramTimeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        if (error)
            *error = program + QStringLiteral(" timed out");
        return false;
    }
    const QByteArray output = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 %2 failed (%3): %4")
                         .arg(program, args.join(QLatin1Char(' ')), QString::number(p.exitCode()),
                             QString::fromLocal8Bit(output));
        return false;
    }
    return true;
}

bool QKrb5Realm::writeConfig(QString* error)
{
    const QByteArray realm = m_realm.toUtf8();
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray dirPath = dir().toUtf8();
    const QByteArray krb5 = "[libdefaults]\n"
                            " default_realm = "
        + realm
        + "\n"
          " dns_lookup_kdc = false\n"
          " dns_lookup_realm = false\n"
          " dns_canonicalize_hostname = false\n"
          " rdns = false\n"
          " udp_preference_limit = 1\n"
          " kdc_timeout = 5s\n"
          " max_retries = 1\n"
          " ticket_lifetime = 1h\n"
          " forwardable = false\n"
          " default_ccache_name = FILE:"
        + dirPath
        + "/ccache\n"
          " default_keytab_name = FILE:"
        + dirPath
        + "/server.keytab\n"
          " default_client_keytab_name = FILE:"
        + dirPath
        + "/no-client.keytab\n"
          "[realms]\n "
        + realm
        + " = {\n"
          "  kdc = 127.0.0.1:"
        + port
        + "\n"
          "  admin_server = 127.0.0.1:1\n"
          " }\n";
    const QByteArray kdc = "[kdcdefaults]\n"
                           " kdc_listen = 127.0.0.1:"
        + port
        + "\n"
          " kdc_tcp_listen = 127.0.0.1:"
        + port
        + "\n"
          "[realms]\n "
        + realm
        + " = {\n"
          "  database_name = "
        + dirPath
        + "/principal\n"
          "  key_stash_file = "
        + dirPath
        + "/stash\n"
          "  acl_file = "
        + dirPath
        + "/kadm5.acl\n"
          "  max_life = 1h\n"
          "  supported_enctypes = aes256-cts-hmac-sha1-96:normal aes128-cts-hmac-sha1-96:normal\n"
          " }\n"
          "[logging]\n"
          " kdc = FILE:"
        + dirPath
        + "/kdc.log\n"
          " admin_server = FILE:"
        + dirPath
        + "/kadmin.log\n"
          " default = FILE:"
        + dirPath + "/krb5.log\n";
    return writeFile(path(QStringLiteral("krb5.conf")), krb5, error)
        && writeFile(path(QStringLiteral("kdc.conf")), kdc, error)
        && writeFile(path(QStringLiteral("kadm5.acl")), QByteArray(), error);
}

bool QKrb5Realm::startKdc(QString* error)
{
    m_kdc = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KRB5_CONFIG"), path(QStringLiteral("krb5.conf")));
    env.insert(QStringLiteral("KRB5_KDC_PROFILE"), path(QStringLiteral("kdc.conf")));
    m_kdc->setProcessEnvironment(env);
    m_kdc->setProcessChannelMode(QProcess::MergedChannels);
    m_kdc->start(
        findTool(QStringLiteral("krb5kdc")), { QStringLiteral("-n"), QStringLiteral("-r"), m_realm });
    if (!m_kdc->waitForStarted(kProgramTimeoutMs)) {
        if (error)
            *error = QStringLiteral("krb5kdc did not start: ") + m_kdc->errorString();
        m_kdc.reset();
        return false;
    }
    const QDeadlineTimer deadline(kKdcReadyMs);
    while (!deadline.hasExpired()) {
        if (m_kdc->state() != QProcess::Running || m_kdc->waitForFinished(0))
            break;
        if (canConnect(m_port))
            return true;
        m_kdc->waitForFinished(20); // also the poll interval
    }
    if (error)
        *error = QStringLiteral("krb5kdc is not listening on port %1: %2 %3")
                     .arg(QString::number(m_port), QString::fromLocal8Bit(m_kdc->readAll()), kdcLog());
    m_kdc->kill();
    m_kdc->waitForFinished(5000);
    m_kdc.reset();
    return false;
}

bool QKrb5Realm::start(QString* error)
{
    stop();
    const QString missing = missingTools();
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("not installed: ") + missing;
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/hux-krb5-XXXXXX"));
    if (!m_dir->isValid()) {
        if (error)
            *error = QStringLiteral("no temporary directory");
        return false;
    }
    // A port can be taken between choosing and binding it; try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        if (m_port == 0) {
            if (error)
                *error = QStringLiteral("no free port");
            return false;
        }
        if (!writeConfig(error))
            return false;
        if (attempt == 0
            && !run(QStringLiteral("kdb5_util"),
                { QStringLiteral("-r"), m_realm, QStringLiteral("create"), QStringLiteral("-s"),
                    QStringLiteral("-P"), QStringLiteral("master-key-of-a-test-realm") },
                error))
            return false;
        if (startKdc(error)) {
            setEnvironment();
            return true;
        }
    }
    return false;
}

void QKrb5Realm::stop()
{
    if (m_kdc) {
        m_kdc->terminate();
        if (!m_kdc->waitForFinished(5000)) {
            m_kdc->kill();
            m_kdc->waitForFinished(5000);
        }
        m_kdc.reset();
    }
    restoreEnvironment();
    m_dir.reset();
}

void QKrb5Realm::setEnvironment()
{
    if (!m_envSet) {
        for (const char* name : kEnvNames) {
            m_hadEnv.insert(name, qEnvironmentVariableIsSet(name));
            m_savedEnv.insert(name, qgetenv(name));
        }
    }
    m_envSet = true;
    qputenv("KRB5_CONFIG", path(QStringLiteral("krb5.conf")).toLocal8Bit());
    qputenv("KRB5_KDC_PROFILE", path(QStringLiteral("kdc.conf")).toLocal8Bit());
    qputenv("KRB5_KTNAME", QByteArray("FILE:") + serverKeytab().toLocal8Bit());
    qputenv("KRB5CCNAME", QByteArray("FILE:") + ccache().toLocal8Bit());
    qputenv(
        "KRB5_CLIENT_KTNAME", QByteArray("FILE:") + path(QStringLiteral("no-client.keytab")).toLocal8Bit());
    qputenv("NTLM_USER_FILE", ntlmUserFile().toLocal8Bit());
    qunsetenv("NTLMUSER");
    qputenv("KRB5RCACHEDIR", dir().toLocal8Bit());
    qunsetenv("KRB5_TRACE");
}

void QKrb5Realm::restoreEnvironment()
{
    if (!m_envSet)
        return;
    for (const char* name : kEnvNames) {
        if (m_hadEnv.value(name))
            qputenv(name, m_savedEnv.value(name));
        else
            qunsetenv(name);
    }
    m_envSet = false;
}

bool QKrb5Realm::addPrincipal(const QString& name, const QString& password, QString* error)
{
    return run(QStringLiteral("kadmin.local"),
        { QStringLiteral("-r"), m_realm, QStringLiteral("-q"),
            QStringLiteral("addprinc -pw %1 %2").arg(password, name) },
        error);
}

bool QKrb5Realm::addServicePrincipal(const QString& name, QString* error, const QString& keytab)
{
    return run(QStringLiteral("kadmin.local"),
               { QStringLiteral("-r"), m_realm, QStringLiteral("-q"),
                   QStringLiteral("addprinc -randkey ") + name },
               error)
        && exportKeytab(name, keytab.isEmpty() ? serverKeytab() : keytab, error);
}

bool QKrb5Realm::exportKeytab(const QString& name, const QString& keytab, QString* error)
{
    return run(QStringLiteral("kadmin.local"),
        { QStringLiteral("-r"), m_realm, QStringLiteral("-q"),
            QStringLiteral("ktadd -k %1 -norandkey %2").arg(keytab, name) },
        error);
}

bool QKrb5Realm::kinitKeytab(const QString& name, const QString& keytab, QString* error)
{
    return run(QStringLiteral("kinit"), { QStringLiteral("-k"), QStringLiteral("-t"), keytab, name }, error);
}

bool QKrb5Realm::kinitPassword(const QString& name, const QString& password, QString* error)
{
    return run(QStringLiteral("kinit"), { name }, error, password.toUtf8() + '\n');
}

void QKrb5Realm::kdestroy() { run(QStringLiteral("kdestroy"), {}, nullptr); }

bool QKrb5Realm::writeNtlmUsers(const QStringList& lines, QString* error)
{
    return writeFile(ntlmUserFile(), lines.join(QLatin1Char('\n')).toUtf8() + '\n', error);
}
