// A deliberate leak in this system's own code in a program that has loaded GSSAPI's mechanisms, as
// the authentication code does: krb5's plug-in loader keeps their module handles for the process,
// which scripts/lsan.supp names by the loader's function. The leak of our own must still be reported.

#include "deliberateleak.h"

#include <gssapi/gssapi.h>

#include <cstdio>

namespace {

__attribute__((noinline)) void leakOnce() { lsan_control::leakBlock(); }

} // namespace

int main()
{
    // Loads the mechanisms of /etc/gss/mech.d through krb5's plug-in loader.
    OM_uint32 minor = 0;
    gss_OID_set mechanisms = GSS_C_NO_OID_SET;
    const OM_uint32 major = gss_indicate_mechs(&minor, &mechanisms);
    std::printf("gss_indicate_mechs %u, %zu mechanisms\n", major, mechanisms ? mechanisms->count : size_t(0));
    gss_release_oid_set(&minor, &mechanisms);
    for (int i = 0; i < 16; ++i)
        leakOnce();
    lsan_control::clobberStack();
    return 0;
}
