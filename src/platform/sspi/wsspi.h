#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <gssapi/gssapi.h>

#include <cstdint>

// The domain-login token layer. On this platform the security provider is the system's GSSAPI
// library (MIT Kerberos with SPNEGO, NTLM through the gss-ntlmssp plug-in), loaded at run time and
// reached through a table of its entry points, as the security packages are reached elsewhere.
#include <mutex>

namespace wsspi {

// Context states shared by the client and the server contexts.
enum SspiStatus : int32_t { StatusDone = 0, StatusRefused = 1, StatusContinue = 2, StatusError = 3 };

// Tokens larger than this are refused in both directions; no package produces more.
constexpr uint32_t kMaxTokenSize = 64 * 1024;

// Mechanism and name-type identifiers used by the packages.
gss_OID krb5MechOid();
gss_OID spnegoMechOid();
gss_OID ntlmMechOid();
gss_OID krb5PrincipalNameOid();
gss_OID userNameOid();
gss_OID hostServiceNameOid();
bool sameOid(const gss_OID a, const gss_OID b);

// The provider's entry points. The optional ones (extensions) may be null.
struct SspiFunctionTable
{
    decltype(&::gss_indicate_mechs) indicateMechs = nullptr;
    decltype(&::gss_release_oid_set) releaseOidSet = nullptr;
    decltype(&::gss_test_oid_set_member) testOidSetMember = nullptr;
    decltype(&::gss_import_name) importName = nullptr;
    decltype(&::gss_display_name) displayName = nullptr;
    decltype(&::gss_release_name) releaseName = nullptr;
    decltype(&::gss_acquire_cred) acquireCred = nullptr;
    decltype(&::gss_inquire_cred) inquireCred = nullptr;
    decltype(&::gss_release_cred) releaseCred = nullptr;
    decltype(&::gss_init_sec_context) initSecContext = nullptr;
    decltype(&::gss_accept_sec_context) acceptSecContext = nullptr;
    decltype(&::gss_delete_sec_context) deleteSecContext = nullptr;
    decltype(&::gss_release_buffer) releaseBuffer = nullptr;
    decltype(&::gss_display_status) displayStatus = nullptr;
    // Extensions.
    OM_uint32(KRB5_CALLCONV* acquireCredWithPassword)(OM_uint32*, const gss_name_t, const gss_buffer_t,
        OM_uint32, const gss_OID_set, gss_cred_usage_t, gss_cred_id_t*, gss_OID_set*, OM_uint32*)
        = nullptr;
    OM_uint32(KRB5_CALLCONV* getNameAttribute)(
        OM_uint32*, gss_name_t, gss_buffer_t, int*, int*, gss_buffer_t, gss_buffer_t, int*)
        = nullptr;
};

// Loads the given provider library and resolves its table; throws SspiException (library missing:
// category 2; entry points missing or no mechanism offered: category 5). Keeps no state: the library
// stays loaded for the life of the process.
SspiFunctionTable loadProvider(const char* library);

// One-time, thread-safe initialisation with the system's GSSAPI library; throws like loadProvider.
// A later call after success does nothing; after a failure it tries again.
void initialize();
bool isInitialized();
// How often the process-wide initialisation loaded the library (for diagnostics).
int providerLoadCount();

// The provider table after initialisation (initialises on first use; throws like initialize).
const SspiFunctionTable& provider();

// Credential acquisition is serialised: gss-ntlmssp asks winbind's client library, which is not
// safe to call from several threads at once.
std::mutex& credentialMutex();

// Token blocks: an unsigned 32-bit little-endian byte count followed by that many bytes.
QByteArray makeTokenBlock(const QByteArray& bytes);
// True and the bytes when the block is well formed: at least the length field, the count equal
// to what follows and not above kMaxTokenSize.
bool readTokenBlock(const QByteArray& block, QByteArray* bytes);

// The provider's text for a major/minor status pair; "" when it has none or is not loaded (never
// loads it, never throws).
QString statusText(uint32_t major, uint32_t minor, const gss_OID mech = GSS_C_NO_OID);

// The current user's principal from the default Kerberos credential cache, empty when there is
// none (or the provider is unavailable).
QString defaultCachePrincipal();

} // namespace wsspi
