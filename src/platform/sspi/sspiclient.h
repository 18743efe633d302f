#pragma once

#include "sspipackage.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <gssapi/gssapi.h>

#include <cstdint>

namespace wsspi {

// The client side of a domain login: produces the tokens a client sends until the package reports
// success. Tokens in and out are token blocks (wsspi.h). Failures throw SspiException.
class SspiClient
{
public:
    // targetName: the principal of the server's account, or a null string for none. An invalid
    // package throws (category 3).
    SspiClient(const SspiPackage& package, const QString& targetName = QString());
    virtual ~SspiClient();
    SspiClient(const SspiClient&) = delete;
    SspiClient& operator=(const SspiClient&) = delete;

    // Outbound credentials of the current user (Kerberos: the default credential cache; NTLM: the
    // gss-ntlmssp user of the environment). Throws category 6.
    virtual void acquireCredentials();
    // Outbound credentials of an explicit identity; the domain may be empty. The password is used
    // for the acquisition and not kept. Throws category 6.
    virtual void acquireCredentials(const QString& domain, const QString& user, const QString& password);
    // The next token: none (an empty block) only on the first call, otherwise the server's token.
    // Returns the token to send, or an empty array when the package produced none.
    virtual QByteArray nextToken(const QByteArray& serverToken = QByteArray());

    // Drops the security context (credentials stay) so that a new exchange can start.
    void restart();

    // 0 done, 1 refused, 2 continue (also before the first token).
    int32_t status() const { return m_status; }
    const SspiPackage& package() const { return m_package; }
    QString targetName() const { return m_targetText; }
    // The explicit identity's domain and user (empty for the current user).
    QString identityDomain() const { return m_domain; }
    QString identityUser() const { return m_user; }

private:
    void releaseCredentials();
    void deleteContext();
    [[noreturn]] void fail(int line, int32_t category, uint32_t major, uint32_t minor, const QString& text);

    SspiPackage m_package;
    gss_cred_id_t m_credentials = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t m_context = GSS_C_NO_CONTEXT;
    bool m_contextExists = false;
    int32_t m_status = 2;
    QString m_targetText;
    gss_name_t m_target = GSS_C_NO_NAME;
    QString m_domain;
    QString m_user;
};

} // namespace wsspi
