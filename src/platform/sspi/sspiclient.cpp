#include "sspiclient.h"

#include "sspiexception.h"
#include "wsspi.h"

namespace wsspi {

namespace {

const char kFile[] = "src\\SspiClient";

// Replay and sequence detection and confidentiality. Delegation is not asked for: the server only
// reads the client's identity and must not receive a forwardable copy of the user's credentials.
const OM_uint32 kContextFlags = GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG | GSS_C_CONF_FLAG;

bool isRefusal(OM_uint32 major)
{
    const OM_uint32 routine = GSS_ROUTINE_ERROR(major);
    return GSS_CALLING_ERROR(major) == 0
        && (routine == GSS_S_DEFECTIVE_CREDENTIAL || routine == GSS_S_CREDENTIALS_EXPIRED);
}

} // namespace

SspiClient::SspiClient(const SspiPackage& package, const QString& targetName)
    : m_package(package)
    , m_targetText(targetName)
{
    if (!m_package.isValid())
        throw SspiException(QStringLiteral("src\\SspiPackage"), 106, SspiException::ErrorNoPackage, 0,
            QStringLiteral("invalid security package"));
    // NTLM does not check the target, but the provider wants one: the local host stands in.
    const bool ntlm = sameOid(m_package.mech(), ntlmMechOid());
    if (targetName.isEmpty() && !ntlm)
        return;
    const SspiFunctionTable& t = provider();
    const QByteArray text = targetName.isEmpty() ? QByteArray("host") : targetName.toUtf8();
    gss_buffer_desc buffer = { size_t(text.size()), const_cast<char*>(text.constData()) };
    const gss_OID type = targetName.isEmpty()      ? hostServiceNameOid()
        : sameOid(m_package.mech(), krb5MechOid()) ? krb5PrincipalNameOid()
                                                   : userNameOid();
    OM_uint32 minor = 0;
    const OM_uint32 major = t.importName(&minor, &buffer, type, &m_target);
    if (GSS_ERROR(major)) {
        m_target = GSS_C_NO_NAME;
        throw SspiException(QLatin1String(kFile), 255, SspiException::ErrorAuthFailed, int32_t(major),
            statusText(major, minor));
    }
}

SspiClient::~SspiClient()
{
    deleteContext();
    releaseCredentials();
    if (m_target != GSS_C_NO_NAME) {
        OM_uint32 minor = 0;
        provider().releaseName(&minor, &m_target);
    }
}

void SspiClient::releaseCredentials()
{
    if (m_credentials == GSS_C_NO_CREDENTIAL)
        return;
    OM_uint32 minor = 0;
    provider().releaseCred(&minor, &m_credentials);
    m_credentials = GSS_C_NO_CREDENTIAL;
}

void SspiClient::deleteContext()
{
    if (m_context != GSS_C_NO_CONTEXT) {
        OM_uint32 minor = 0;
        provider().deleteSecContext(&minor, &m_context, GSS_C_NO_BUFFER);
        m_context = GSS_C_NO_CONTEXT;
    }
    m_contextExists = false;
}

void SspiClient::fail(int line, int32_t category, uint32_t major, uint32_t minor, const QString& text)
{
    m_status = StatusRefused;
    throw SspiException(QLatin1String(kFile), line, category, int32_t(major),
        text.isEmpty() ? statusText(major, minor, m_package.mech()) : text);
}

void SspiClient::acquireCredentials()
{
    const SspiFunctionTable& t = provider();
    releaseCredentials();
    m_domain.clear();
    m_user.clear();
    gss_OID_set_desc mechs = { 1, m_package.mech() };
    OM_uint32 minor = 0;
    std::lock_guard<std::mutex> lock(credentialMutex());
    const OM_uint32 major = t.acquireCred(
        &minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs, GSS_C_INITIATE, &m_credentials, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        m_credentials = GSS_C_NO_CREDENTIAL;
        throw SspiException(QLatin1String(kFile), 106, SspiException::ErrorNoCredentials, int32_t(major),
            statusText(major, minor, m_package.mech()));
    }
}

void SspiClient::acquireCredentials(const QString& domain, const QString& user, const QString& password)
{
    const SspiFunctionTable& t = provider();
    releaseCredentials();
    m_domain = domain;
    m_user = user;
    if (!t.acquireCredWithPassword)
        throw SspiException(QLatin1String(kFile), 163, SspiException::ErrorNoCredentials,
            int32_t(GSS_S_UNAVAILABLE),
            QStringLiteral("the provider cannot acquire credentials with a password"));
    // NTLM names its users DOMAIN\user; Kerberos and SPNEGO take user@REALM.
    const bool ntlm = sameOid(m_package.mech(), ntlmMechOid());
    QString principal = user;
    if (!domain.isEmpty())
        principal = ntlm ? domain + QLatin1Char('\\') + user : user + QLatin1Char('@') + domain;
    const QByteArray nameText = principal.toUtf8();
    gss_buffer_desc nameBuffer = { size_t(nameText.size()), const_cast<char*>(nameText.constData()) };
    OM_uint32 minor = 0;
    gss_name_t name = GSS_C_NO_NAME;
    OM_uint32 major = t.importName(&minor, &nameBuffer,
        sameOid(m_package.mech(), krb5MechOid()) ? krb5PrincipalNameOid() : userNameOid(), &name);
    if (!GSS_ERROR(major)) {
        QByteArray secret = password.toUtf8();
        gss_buffer_desc passwordBuffer = { size_t(secret.size()), secret.data() };
        gss_OID_set_desc mechs = { 1, m_package.mech() };
        std::lock_guard<std::mutex> lock(credentialMutex());
        major = t.acquireCredWithPassword(&minor, name, &passwordBuffer, GSS_C_INDEFINITE, &mechs,
            GSS_C_INITIATE, &m_credentials, nullptr, nullptr);
        secret.fill('\0');
        OM_uint32 m = 0;
        t.releaseName(&m, &name);
    }
    if (GSS_ERROR(major)) {
        m_credentials = GSS_C_NO_CREDENTIAL;
        throw SspiException(QLatin1String(kFile), 163, SspiException::ErrorNoCredentials, int32_t(major),
            statusText(major, minor, m_package.mech()));
    }
}

void SspiClient::restart()
{
    deleteContext();
    m_status = StatusContinue;
}

QByteArray SspiClient::nextToken(const QByteArray& serverToken)
{
    if (m_status != StatusContinue)
        fail(255, SspiException::ErrorAuthFailed, 0, 0,
            QStringLiteral("the security context expects no further token"));
    QByteArray input;
    const bool hasInput = !serverToken.isEmpty();
    if (hasInput && !readTokenBlock(serverToken, &input))
        fail(200, SspiException::ErrorInvalidArrayIndex, 0, 0, QStringLiteral("malformed security token"));
    if (!hasInput && m_contextExists)
        fail(200, SspiException::ErrorNullPointer, 0, 0, QStringLiteral("the server's token is missing"));
    if (m_credentials == GSS_C_NO_CREDENTIAL)
        acquireCredentials();

    const SspiFunctionTable& t = provider();
    gss_buffer_desc in = { size_t(input.size()), input.data() };
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    const OM_uint32 major
        = t.initSecContext(&minor, m_credentials, &m_context, m_target, m_package.mech(), kContextFlags, 0,
            GSS_C_NO_CHANNEL_BINDINGS, hasInput ? &in : GSS_C_NO_BUFFER, nullptr, &out, nullptr, nullptr);
    QByteArray output;
    if (out.length > 0 && out.length <= kMaxTokenSize)
        output = QByteArray(static_cast<const char*>(out.value), int(out.length));
    const bool oversized = out.length > kMaxTokenSize;
    OM_uint32 m = 0;
    t.releaseBuffer(&m, &out);
    m_contextExists = m_context != GSS_C_NO_CONTEXT;

    if (oversized)
        fail(255, SspiException::ErrorAuthFailed, GSS_S_FAILURE, 0,
            QStringLiteral("the security token exceeds the size limit"));
    if (!GSS_ERROR(major))
        m_status = (major & GSS_S_CONTINUE_NEEDED) ? StatusContinue : StatusDone;
    else if (isRefusal(major))
        m_status = StatusRefused;
    else
        fail(255, SspiException::ErrorAuthFailed, major, minor, QString());
    return output.isEmpty() ? QByteArray() : makeTokenBlock(output);
}

} // namespace wsspi
