#pragma once

#include <QtCore/QString>

#include <gssapi/gssapi.h>

#include <cstdint>

namespace wsspi {

// What is known of a security package.
struct SspiPackageInfo
{
    uint32_t capabilities = 0;
    uint16_t version = 0;
    uint16_t rpcId = 0;
    uint32_t maxToken = 0; // bytes
    QString name;
    QString comment;
};

// A security package by name: "Kerberos", "Negotiate" (SPNEGO) or "NTLM" (case does not matter),
// each a GSSAPI mechanism that the provider must offer. Copies are independent values.
class SspiPackage
{
public:
    // Capability bits, as far as the mechanisms offer them.
    enum Capability : uint32_t {
        CapIntegrity = 0x1,
        CapPrivacy = 0x2,
        CapConnection = 0x10,
        CapMultipleLegs = 0x20,
        CapImpersonation = 0x100,
        CapNegotiable = 0x800,
        CapMutualAuth = 0x10000,
        CapDelegation = 0x20000,
    };

    // An invalid package.
    SspiPackage() = default;
    // A null name gives an invalid package; an unknown name or a mechanism that the provider does
    // not offer throws (category 3). Initialises the provider first when needed.
    explicit SspiPackage(const QString& name);

    bool isValid() const { return m_valid; }
    // Throws (category 3) for an invalid package.
    const SspiPackageInfo& info() const;
    // The package's mechanism; GSS_C_NO_OID for an invalid package.
    gss_OID mech() const;

private:
    SspiPackageInfo m_info;
    gss_OID m_mech = GSS_C_NO_OID; // static storage of the provider layer
    bool m_valid = false;
};

} // namespace wsspi
