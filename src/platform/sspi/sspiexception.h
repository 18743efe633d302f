#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <exception>

namespace wsspi {

// A failure of the security provider or of the token layer: where it was raised, what kind of
// failure it is and the provider's status code, with the provider's message captured at the throw.
class SspiException : public std::exception
{
public:
    enum Category : int32_t {
        ErrorSuccess = 0,
        ErrorNotInitialized = 1,
        ErrorNoLibrary = 2,
        ErrorNoPackage = 3,
        ErrorPackageEnumerationFailed = 4,
        ErrorNoSecurityInterface = 5,
        ErrorNoCredentials = 6,
        ErrorNoMemory = 7,
        ErrorNullPointer = 8,
        ErrorAuthFailed = 9,
        ErrorImpersonationFailed = 10,
        ErrorRevertToSelfFailed = 11,
        ErrorInvalidArrayIndex = 12,
        ErrorUnknown = 13,
    };

    // systemText is the provider's message for the status; without one the status' generic text is
    // looked up.
    SspiException(const QString& file, int32_t line, int32_t category, int32_t status,
        const QString& systemText = QString());

    QString file() const { return m_file; }
    int32_t line() const { return m_line; }
    int32_t category() const { return m_category; }
    int32_t status() const { return m_status; }
    QString systemText() const { return m_systemText; }

    static QString categoryText(int32_t category);
    // "<file>(<line>):\n<category text>\nSspi Error Code: <hex>\n\t<system text>\n", or nothing when
    // there is no system text for the status.
    QString text() const;
    const char* what() const noexcept override;

private:
    QString m_file;
    int32_t m_line = 0;
    int32_t m_category = ErrorUnknown;
    int32_t m_status = 0;
    QString m_systemText;
    QByteArray m_what;
};

} // namespace wsspi
