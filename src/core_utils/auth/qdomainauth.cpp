#include "auth/qdomainauth.h"

#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "sspiexception.h"
#include "wsspi.h"

#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

const char* const QDomainAuth::kAuthTypeKey = "domainAuth.authType";
const char* const QDomainAuth::kUserPrincipalNameKey = "domainAuth.userPrincipalName";
const char* const QDomainAuth::kSimpleAuthenticationKey = "domainAuth.simpleAuthentication";

namespace {

std::mutex g_initMutex;
bool g_initAttempted = false;

QVariant option(IfCmdLine* cmdLine, const char* key)
{
    return cmdLine ? cmdLine->value(QLatin1String(key), QVariant()) : QVariant();
}

} // namespace

QString QDomainAuth::authType(IfCmdLine* cmdLine)
{
    const QString value = option(cmdLine, kAuthTypeKey).toString().trimmed();
    return value.isEmpty() ? QStringLiteral("NTLM") : value;
}

QString QDomainAuth::userPrincipalName(IfCmdLine* cmdLine)
{
    const QString value = option(cmdLine, kUserPrincipalNameKey).toString().trimmed();
    return value.isEmpty() ? defaultPrincipal() : value;
}

bool QDomainAuth::simpleAuthentication(IfCmdLine* cmdLine)
{
    const QVariant value = option(cmdLine, kSimpleAuthenticationKey);
    switch (int(value.type())) {
    case QVariant::Invalid:
        return false;
    case QVariant::Bool:
        return value.toBool();
    case QVariant::String:
    case QVariant::ByteArray: {
        // QVariant calls every string other than "", "0" and "false" true; "no" must not be.
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")
            || text == QLatin1String("on");
    }
    default: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        return ok && number != 0;
    }
    }
}

bool QDomainAuth::takesTarget(const QString& package)
{
    return package.compare(QLatin1String("Kerberos"), Qt::CaseInsensitive) == 0
        || package.compare(QLatin1String("Negotiate"), Qt::CaseInsensitive) == 0;
}

QString QDomainAuth::loginName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
}

QString QDomainAuth::defaultPrincipal()
{
    const QString cached = wsspi::defaultCachePrincipal();
    return cached.isEmpty() ? loginName() : cached;
}

void QDomainAuth::initializeProvider(IfAppLog* appLog)
{
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initAttempted)
        return;
    g_initAttempted = true;
    log(appLog, QStringLiteral("sspi initialization."), QString());
    try {
        wsspi::initialize();
    } catch (const wsspi::SspiException& e) {
        log(appLog, exceptionText(e), QString());
    }
}

void QDomainAuth::log(IfAppLog* appLog, const QString& text, const QString& category)
{
    if (appLog)
        appLog->info(text, QStringLiteral("sspi"), category);
}

QString QDomainAuth::exceptionText(const wsspi::SspiException& e)
{
    const QString text = e.text();
    return text.isEmpty() ? wsspi::SspiException::categoryText(e.category()) : text;
}
