#include "sspiserver.h"

#include "sspiexception.h"
#include "sspipac.h"
#include "wsspi.h"

namespace wsspi {

namespace {

const char kFile[] = "src\\SspiServer";

bool isRefusal(OM_uint32 major)
{
    const OM_uint32 routine = GSS_ROUTINE_ERROR(major);
    return GSS_CALLING_ERROR(major) == 0
        && (routine == GSS_S_DEFECTIVE_CREDENTIAL || routine == GSS_S_CREDENTIALS_EXPIRED);
}

// Index of the last separator that is not escaped with a backslash (Kerberos escapes "@" and "/").
int lastUnescaped(const QString& text, QChar separator)
{
    for (int i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) != separator)
            continue;
        int escapes = 0;
        for (int j = i - 1; j >= 0 && text.at(j) == QLatin1Char('\\'); --j)
            ++escapes;
        if (escapes % 2 == 0)
            return i;
    }
    return -1;
}

QStringList pacGroups(const SspiFunctionTable& t, gss_name_t client)
{
    if (!t.getNameAttribute)
        return QStringList();
    QByteArray attribute("urn:mspac:logon-info");
    gss_buffer_desc name = { size_t(attribute.size()), attribute.data() };
    int authenticated = 0;
    int complete = 0;
    int more = -1;
    gss_buffer_desc value = GSS_C_EMPTY_BUFFER;
    gss_buffer_desc display = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    const OM_uint32 major
        = t.getNameAttribute(&minor, client, &name, &authenticated, &complete, &value, &display, &more);
    if (GSS_ERROR(major))
        return QStringList();
    const QByteArray info(static_cast<const char*>(value.value), int(value.length));
    OM_uint32 m = 0;
    t.releaseBuffer(&m, &value);
    t.releaseBuffer(&m, &display);
    // Only a PAC whose signature the provider verified says anything about the client.
    QStringList sids;
    if (!authenticated || !pacLogonInfoGroupSids(info, &sids))
        return QStringList();
    return sids;
}

} // namespace

SspiServer::SspiServer(const SspiPackage& package)
    : m_package(package)
{
    if (!m_package.isValid())
        throw SspiException(QStringLiteral("src\\SspiPackage"), 106, SspiException::ErrorNoPackage, 0,
            QStringLiteral("invalid security package"));
}

SspiServer::~SspiServer()
{
    OM_uint32 minor = 0;
    if (m_context != GSS_C_NO_CONTEXT)
        provider().deleteSecContext(&minor, &m_context, GSS_C_NO_BUFFER);
    if (m_credentials != GSS_C_NO_CREDENTIAL)
        provider().releaseCred(&minor, &m_credentials);
}

void SspiServer::fail(int line, int32_t category, uint32_t major, uint32_t minor, const QString& text)
{
    m_status = StatusError;
    m_clientName.clear();
    m_clientSid.clear();
    m_clientGroups.clear();
    throw SspiException(QLatin1String(kFile), line, category, int32_t(major),
        text.isEmpty() ? statusText(major, minor, m_package.mech()) : text);
}

void SspiServer::acquireCredentials()
{
    const SspiFunctionTable& t = provider();
    OM_uint32 minor = 0;
    if (m_credentials != GSS_C_NO_CREDENTIAL)
        t.releaseCred(&minor, &m_credentials);
    m_credentials = GSS_C_NO_CREDENTIAL;
    gss_OID_set_desc mechs = { 1, m_package.mech() };
    std::lock_guard<std::mutex> lock(credentialMutex());
    const OM_uint32 major = t.acquireCred(
        &minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs, GSS_C_ACCEPT, &m_credentials, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        m_credentials = GSS_C_NO_CREDENTIAL;
        throw SspiException(QLatin1String(kFile), 79, SspiException::ErrorNoCredentials, int32_t(major),
            statusText(major, minor, m_package.mech()));
    }
}

QByteArray SspiServer::accept(const QByteArray& clientToken)
{
    if (clientToken.isEmpty())
        fail(102, SspiException::ErrorNullPointer, 0, 0, QStringLiteral("the client's token is missing"));
    if (m_status != StatusContinue)
        fail(166, SspiException::ErrorAuthFailed, 0, 0,
            QStringLiteral("the security context expects no further token"));
    QByteArray input;
    if (!readTokenBlock(clientToken, &input))
        fail(110, SspiException::ErrorInvalidArrayIndex, 0, 0, QStringLiteral("malformed security token"));
    if (m_credentials == GSS_C_NO_CREDENTIAL)
        acquireCredentials();

    const SspiFunctionTable& t = provider();
    gss_buffer_desc in = { size_t(input.size()), input.data() };
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    gss_name_t client = GSS_C_NO_NAME;
    gss_OID mech = GSS_C_NO_OID;
    OM_uint32 minor = 0;
    // No delegated credentials are taken: the server only needs the client's identity.
    const OM_uint32 major = t.acceptSecContext(&minor, &m_context, m_credentials, &in,
        GSS_C_NO_CHANNEL_BINDINGS, &client, &mech, &out, nullptr, nullptr, nullptr);
    QByteArray output;
    if (out.length > 0 && out.length <= kMaxTokenSize)
        output = QByteArray(static_cast<const char*>(out.value), int(out.length));
    const bool oversized = out.length > kMaxTokenSize;
    OM_uint32 m = 0;
    t.releaseBuffer(&m, &out);
    m_contextExists = m_context != GSS_C_NO_CONTEXT;

    const bool done = !GSS_ERROR(major) && !(major & GSS_S_CONTINUE_NEEDED) && !oversized;
    if (done) {
        readClient(client, mech);
        m_status = StatusDone;
    }
    if (client != GSS_C_NO_NAME)
        t.releaseName(&m, &client);

    if (oversized)
        fail(166, SspiException::ErrorAuthFailed, GSS_S_FAILURE, 0,
            QStringLiteral("the security token exceeds the size limit"));
    if (!GSS_ERROR(major)) {
        if (!done)
            m_status = StatusContinue;
    } else if (isRefusal(major)) {
        m_status = StatusRefused;
    } else {
        fail(166, SspiException::ErrorAuthFailed, major, minor, QString());
    }
    return output.isEmpty() ? QByteArray() : makeTokenBlock(output);
}

void SspiServer::readClient(gss_name_t client, gss_OID mech)
{
    m_clientName.clear();
    m_clientSid.clear();
    m_clientGroups.clear();
    if (client == GSS_C_NO_NAME)
        return;
    const SspiFunctionTable& t = provider();
    OM_uint32 minor = 0;
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    if (GSS_ERROR(t.displayName(&minor, client, &text, nullptr)))
        return;
    QByteArray raw(static_cast<const char*>(text.value), int(text.length));
    t.releaseBuffer(&minor, &text);
    // Some mechanisms count the C string's terminator.
    while (raw.endsWith('\0'))
        raw.chop(1);
    const QString principal = QString::fromUtf8(raw);
    if (principal.isEmpty())
        return;

    if (sameOid(mech, krb5MechOid())) {
        const int at = lastUnescaped(principal, QLatin1Char('@'));
        m_clientName = at > 0 ? principal.left(at) : principal;
        m_clientSid = QStringLiteral("krb5:") + principal;
        m_clientGroups = pacGroups(t, client);
    } else if (sameOid(mech, ntlmMechOid())) {
        const int slash = principal.lastIndexOf(QLatin1Char('\\'));
        const int at = principal.indexOf(QLatin1Char('@'));
        m_clientName = slash >= 0 ? principal.mid(slash + 1) : at > 0 ? principal.left(at) : principal;
        m_clientSid = QStringLiteral("ntlm:") + principal;
    } else {
        m_clientName = principal;
        m_clientSid = QStringLiteral("gss:") + principal;
    }
}

void SspiServer::impersonate()
{
    if (m_status != StatusDone || m_impersonating)
        throw SspiException(QLatin1String(kFile), 193, SspiException::ErrorImpersonationFailed,
            int32_t(GSS_S_NO_CONTEXT), QStringLiteral("no authenticated client to impersonate"));
    m_impersonating = true;
}

void SspiServer::revert()
{
    if (!m_impersonating)
        throw SspiException(QLatin1String(kFile), 209, SspiException::ErrorRevertToSelfFailed,
            int32_t(GSS_S_NO_CONTEXT), QStringLiteral("no client is impersonated"));
    m_impersonating = false;
}

void SspiServer::requireImpersonation() const
{
    if (!m_impersonating)
        throw SspiException(QLatin1String(kFile), 193, SspiException::ErrorImpersonationFailed,
            int32_t(GSS_S_NO_CONTEXT), QStringLiteral("the client is not impersonated"));
}

QString SspiServer::userName() const
{
    requireImpersonation();
    return m_clientName;
}

QString SspiServer::userSid() const
{
    requireImpersonation();
    return m_clientSid;
}

QStringList SspiServer::groupSids() const
{
    requireImpersonation();
    return m_clientGroups;
}

} // namespace wsspi
