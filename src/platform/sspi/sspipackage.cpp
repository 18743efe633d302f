#include "sspipackage.h"

#include "sspiexception.h"
#include "wsspi.h"

namespace wsspi {

namespace {

struct KnownPackage
{
    const char* name;
    gss_OID (*mech)();
    uint32_t capabilities;
    uint16_t rpcId;
    const char* comment;
};

const KnownPackage kPackages[] = {
    { "Kerberos", &krb5MechOid,
        SspiPackage::CapIntegrity | SspiPackage::CapPrivacy | SspiPackage::CapConnection
            | SspiPackage::CapImpersonation | SspiPackage::CapMutualAuth | SspiPackage::CapDelegation,
        16, "Kerberos 5 through GSSAPI" },
    { "Negotiate", &spnegoMechOid,
        SspiPackage::CapIntegrity | SspiPackage::CapPrivacy | SspiPackage::CapConnection
            | SspiPackage::CapMultipleLegs | SspiPackage::CapImpersonation | SspiPackage::CapNegotiable
            | SspiPackage::CapMutualAuth | SspiPackage::CapDelegation,
        9, "SPNEGO negotiation through GSSAPI" },
    { "NTLM", &ntlmMechOid,
        SspiPackage::CapIntegrity | SspiPackage::CapPrivacy | SspiPackage::CapConnection
            | SspiPackage::CapMultipleLegs | SspiPackage::CapImpersonation,
        10, "NTLM through the gss-ntlmssp mechanism" },
};

} // namespace

SspiPackage::SspiPackage(const QString& name)
{
    if (name.isNull())
        return;
    initialize();
    const KnownPackage* known = nullptr;
    for (const KnownPackage& p : kPackages)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            known = &p;
    if (!known)
        throw SspiException(QStringLiteral("src\\SspiPackage"), 40, SspiException::ErrorNoPackage,
            int32_t(GSS_S_BAD_MECH), QStringLiteral("unknown security package"));

    const SspiFunctionTable& t = provider();
    OM_uint32 minor = 0;
    gss_OID_set mechs = GSS_C_NO_OID_SET;
    OM_uint32 major = t.indicateMechs(&minor, &mechs);
    int present = 0;
    if (!GSS_ERROR(major))
        major = t.testOidSetMember(&minor, known->mech(), mechs, &present);
    if (mechs != GSS_C_NO_OID_SET) {
        OM_uint32 m = 0;
        t.releaseOidSet(&m, &mechs);
    }
    if (GSS_ERROR(major))
        throw SspiException(QStringLiteral("src\\SspiPackage"), 40, SspiException::ErrorNoPackage,
            int32_t(major), statusText(major, minor));
    if (!present)
        throw SspiException(QStringLiteral("src\\SspiPackage"), 40, SspiException::ErrorNoPackage,
            int32_t(GSS_S_BAD_MECH), QStringLiteral("the provider does not offer this package"));

    m_mech = known->mech();
    m_info.capabilities = known->capabilities;
    m_info.version = 1;
    m_info.rpcId = known->rpcId;
    m_info.maxToken = kMaxTokenSize;
    m_info.name = QLatin1String(known->name);
    m_info.comment = QLatin1String(known->comment);
    m_valid = true;
}

const SspiPackageInfo& SspiPackage::info() const
{
    if (!m_valid)
        throw SspiException(QStringLiteral("src\\SspiPackage"), 142, SspiException::ErrorNoPackage, 0,
            QStringLiteral("invalid security package"));
    return m_info;
}

gss_OID SspiPackage::mech() const { return m_valid ? m_mech : GSS_C_NO_OID; }

} // namespace wsspi
