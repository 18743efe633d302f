#include "wsspi.h"

#include "sspiexception.h"

#include <QtCore/QStringList>
#include <QtCore/QtEndian>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace wsspi {

namespace {

const char kProviderLibrary[] = "libgssapi_krb5.so.2";

gss_OID_desc g_krb5Mech = { 9, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02") };
gss_OID_desc g_spnegoMech = { 6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02") };
gss_OID_desc g_ntlmMech = { 10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a") };
gss_OID_desc g_krb5PrincipalName = { 10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02\x01") };
gss_OID_desc g_userName = { 10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x01\x01") };
gss_OID_desc g_hostService = { 10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x01\x04") };

std::mutex g_initMutex;
std::atomic<bool> g_initialized { false };
std::atomic<int> g_loadCount { 0 };
SspiFunctionTable g_table;

QString dlText()
{
    const char* e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

template <class F> bool resolve(void* lib, const char* name, F* out)
{
    *out = reinterpret_cast<F>(dlsym(lib, name));
    return *out != nullptr;
}

} // namespace

gss_OID krb5MechOid() { return &g_krb5Mech; }
gss_OID spnegoMechOid() { return &g_spnegoMech; }
gss_OID ntlmMechOid() { return &g_ntlmMech; }
gss_OID krb5PrincipalNameOid() { return &g_krb5PrincipalName; }
gss_OID userNameOid() { return &g_userName; }
gss_OID hostServiceNameOid() { return &g_hostService; }

bool sameOid(const gss_OID a, const gss_OID b)
{
    if (a == b)
        return true;
    if (!a || !b || a->length != b->length)
        return false;
    return std::memcmp(a->elements, b->elements, a->length) == 0;
}

SspiFunctionTable loadProvider(const char* library)
{
    dlerror();
    void* lib = library ? dlopen(library, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!lib)
        throw SspiException(QStringLiteral("src\\wsspi"), 39, SspiException::ErrorNoLibrary, 0, dlText());

    SspiFunctionTable t;
    const bool complete = resolve(lib, "gss_indicate_mechs", &t.indicateMechs)
        && resolve(lib, "gss_release_oid_set", &t.releaseOidSet)
        && resolve(lib, "gss_test_oid_set_member", &t.testOidSetMember)
        && resolve(lib, "gss_import_name", &t.importName) && resolve(lib, "gss_display_name", &t.displayName)
        && resolve(lib, "gss_release_name", &t.releaseName)
        && resolve(lib, "gss_acquire_cred", &t.acquireCred)
        && resolve(lib, "gss_inquire_cred", &t.inquireCred)
        && resolve(lib, "gss_release_cred", &t.releaseCred)
        && resolve(lib, "gss_init_sec_context", &t.initSecContext)
        && resolve(lib, "gss_accept_sec_context", &t.acceptSecContext)
        && resolve(lib, "gss_delete_sec_context", &t.deleteSecContext)
        && resolve(lib, "gss_release_buffer", &t.releaseBuffer)
        && resolve(lib, "gss_display_status", &t.displayStatus);
    if (!complete) {
        const QString why = dlText();
        dlclose(lib);
        throw SspiException(
            QStringLiteral("src\\wsspi"), 51, SspiException::ErrorNoSecurityInterface, 0, why);
    }
    resolve(lib, "gss_acquire_cred_with_password", &t.acquireCredWithPassword);
    resolve(lib, "gss_get_name_attribute", &t.getNameAttribute);

    // A library without a single mechanism is as good as no security interface.
    OM_uint32 minor = 0;
    gss_OID_set mechs = GSS_C_NO_OID_SET;
    const OM_uint32 major = t.indicateMechs(&minor, &mechs);
    const bool empty = GSS_ERROR(major) || mechs == GSS_C_NO_OID_SET || mechs->count == 0;
    if (mechs != GSS_C_NO_OID_SET)
        t.releaseOidSet(&minor, &mechs);
    if (empty) {
        dlclose(lib);
        throw SspiException(QStringLiteral("src\\wsspi"), 55, SspiException::ErrorNoSecurityInterface,
            int32_t(major), QStringLiteral("the provider offers no security mechanism"));
    }
    return t;
}

void initialize()
{
    if (g_initialized.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initialized.load(std::memory_order_relaxed))
        return;
    g_loadCount.fetch_add(1, std::memory_order_relaxed);
    g_table = loadProvider(kProviderLibrary);
    g_initialized.store(true, std::memory_order_release);
}

bool isInitialized() { return g_initialized.load(std::memory_order_acquire); }

int providerLoadCount() { return g_loadCount.load(std::memory_order_relaxed); }

std::mutex& credentialMutex()
{
    static std::mutex mutex;
    return mutex;
}

const SspiFunctionTable& provider()
{
    initialize();
    return g_table;
}

QByteArray makeTokenBlock(const QByteArray& bytes)
{
    QByteArray block(int(sizeof(quint32)), Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(bytes.size()), block.data());
    block.append(bytes);
    return block;
}

bool readTokenBlock(const QByteArray& block, QByteArray* bytes)
{
    if (bytes)
        bytes->clear();
    if (!bytes || block.size() < int(sizeof(quint32)))
        return false;
    const quint32 count = qFromLittleEndian<quint32>(block.constData());
    if (count > kMaxTokenSize || quint64(count) != quint64(block.size()) - sizeof(quint32))
        return false;
    *bytes = block.mid(int(sizeof(quint32)));
    return true;
}

QString statusText(uint32_t major, uint32_t minor, const gss_OID mech)
{
    if (!isInitialized())
        return QString();
    const SspiFunctionTable& t = g_table;
    QStringList parts;
    auto collect = [&](OM_uint32 code, int type) {
        OM_uint32 context = 0;
        // The provider hands out one message per call; a handful is all any status has.
        for (int i = 0; i < 8; ++i) {
            OM_uint32 m = 0;
            gss_buffer_desc msg = GSS_C_EMPTY_BUFFER;
            if (GSS_ERROR(t.displayStatus(&m, code, type, mech, &context, &msg)))
                break;
            if (msg.length > 0)
                parts << QString::fromUtf8(static_cast<const char*>(msg.value), int(msg.length));
            t.releaseBuffer(&m, &msg);
            if (context == 0)
                break;
        }
    };
    collect(major, GSS_C_GSS_CODE);
    if (minor != 0)
        collect(minor, GSS_C_MECH_CODE);
    return parts.join(QStringLiteral("; "));
}

QString defaultCachePrincipal()
{
    try {
        initialize();
    } catch (const SspiException&) {
        return QString();
    }
    const SspiFunctionTable& t = g_table;
    OM_uint32 minor = 0;
    gss_OID_set_desc mechs = { 1, krb5MechOid() };
    gss_cred_id_t cred = GSS_C_NO_CREDENTIAL;
    if (GSS_ERROR(t.acquireCred(
            &minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs, GSS_C_INITIATE, &cred, nullptr, nullptr)))
        return QString();
    QString result;
    gss_name_t name = GSS_C_NO_NAME;
    if (!GSS_ERROR(t.inquireCred(&minor, cred, &name, nullptr, nullptr, nullptr)) && name != GSS_C_NO_NAME) {
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        if (!GSS_ERROR(t.displayName(&minor, name, &text, nullptr))) {
            result = QString::fromUtf8(static_cast<const char*>(text.value), int(text.length));
            t.releaseBuffer(&minor, &text);
        }
        t.releaseName(&minor, &name);
    }
    t.releaseCred(&minor, &cred);
    return result;
}

} // namespace wsspi
