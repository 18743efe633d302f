#include "sspiexception.h"

#include "wsspi.h"

namespace wsspi {

SspiException::SspiException(
    const QString& file, int32_t line, int32_t category, int32_t status, const QString& systemText)
    : m_file(file)
    , m_line(line)
    , m_category(category < 0 || category > ErrorUnknown ? ErrorUnknown : category)
    , m_status(status)
    , m_systemText(systemText)
{
    if (m_systemText.isEmpty())
        m_systemText = statusText(uint32_t(status), 0);
    m_what = text().toUtf8();
}

QString SspiException::categoryText(int32_t category)
{
    switch (category) {
    case ErrorSuccess:
        return QStringLiteral("ErrorSuccess: no errors");
    case ErrorNotInitialized:
        return QStringLiteral("ErrorNotInitialized: SspiInitialize() was not called");
    case ErrorNoLibrary:
        return QStringLiteral("ErrorNoLibrary: provider dll was not found");
    case ErrorNoPackage:
        return QStringLiteral("ErrorNoPackage: no package was found");
    case ErrorPackageEnumerationFailed:
        return QStringLiteral("ErrorPackageEnumerationFailed: EnumerateSecurityPackages() failed");
    case ErrorNoSecurityInterface:
        return QStringLiteral("ErrorNoSecurityInterface: failed to setup security interface");
    case ErrorNoCredentials:
        return QStringLiteral("ErrorNoCredentials: no credentials could be obtained");
    case ErrorNoMemory:
        return QStringLiteral("ErrorNoMemory: not enough memory to complete the operation");
    case ErrorNullPointer:
        return QStringLiteral("ErrorNullPointer: an invalid null pointer was passed");
    case ErrorAuthFailed:
        return QStringLiteral("ErrorAuthFailed: authentication failed");
    case ErrorImpersonationFailed:
        return QStringLiteral("ErrorImpersonationFailed: impersonation failed");
    case ErrorRevertToSelfFailed:
        return QStringLiteral("ErrorRevertToSelfFailed: failed to revert to original security context");
    case ErrorInvalidArrayIndex:
        return QStringLiteral("ErrorInvalidArrayIndex: array index was out of bounds");
    default:
        return QStringLiteral("ErrorUnknown: unknown error");
    }
}

QString SspiException::text() const
{
    if (m_systemText.isEmpty())
        return QString();
    return m_file + QLatin1Char('(') + QString::number(m_line) + QStringLiteral("):\n")
        + categoryText(m_category) + QLatin1Char('\n') + QStringLiteral("Sspi Error Code: ")
        + QString::number(uint32_t(m_status), 16) + QLatin1Char('\n') + QLatin1Char('\t') + m_systemText
        + QLatin1Char('\n');
}

const char* SspiException::what() const noexcept { return m_what.constData(); }

} // namespace wsspi
