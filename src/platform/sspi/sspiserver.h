#pragma once

#include "sspipackage.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gssapi/gssapi.h>

#include <cstdint>

namespace wsspi {

// The server side of a domain login: accepts the client's tokens and answers with its own until
// the package reports success, then gives the client's identity. Tokens are token blocks (wsspi.h).
// Failures throw SspiException and leave the context failed (status 3): a context never accepts a
// token after it has finished.
//
// The provider has no account tokens, so impersonation is the window in which the authenticated
// client's identity can be read: the user name (the principal without its realm or domain), the
// principal as the user's "SID" text ("krb5:alice@EXAMPLE.ORG", "ntlm:EXAMPLE\alice") and the
// group SIDs of a verified Kerberos PAC (none for NTLM or without a PAC).
class SspiServer
{
public:
    // An invalid package throws (category 3).
    explicit SspiServer(const SspiPackage& package);
    virtual ~SspiServer();
    SspiServer(const SspiServer&) = delete;
    SspiServer& operator=(const SspiServer&) = delete;

    // Inbound credentials (Kerberos: the default keytab; NTLM: the gss-ntlmssp user file).
    // Throws category 6.
    virtual void acquireCredentials();
    // The client's token (an empty array throws category 8); returns the reply token, or an empty
    // array when the package produced none.
    virtual QByteArray accept(const QByteArray& clientToken);
    // Only after success, and not twice (category 10).
    virtual void impersonate();
    // Only while impersonating (category 11).
    virtual void revert();

    // 0 done, 1 refused, 2 continue (also before the first token), 3 error.
    int32_t status() const { return m_status; }
    bool isImpersonating() const { return m_impersonating; }
    const SspiPackage& package() const { return m_package; }

    // The client's identity; while impersonating only (category 10 otherwise).
    QString userName() const;
    QString userSid() const;
    QStringList groupSids() const;

private:
    [[noreturn]] void fail(int line, int32_t category, uint32_t major, uint32_t minor, const QString& text);
    void readClient(gss_name_t client, gss_OID mech);
    void requireImpersonation() const;

    SspiPackage m_package;
    gss_cred_id_t m_credentials = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t m_context = GSS_C_NO_CONTEXT;
    bool m_contextExists = false;
    int32_t m_status = 2;
    bool m_impersonating = false;
    QString m_clientName;
    QString m_clientSid;
    QStringList m_clientGroups;
};

} // namespace wsspi
