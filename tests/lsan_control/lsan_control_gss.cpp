// A deliberate leak in this system's own code in a program that has loaded GSSAPI's mechanisms, as
// the authentication code does: krb5's plug-in loader keeps their module handles for the process,
// which scripts/lsan.supp names by the loader's function. The leak of our own must still be reported.

#include <gssapi/gssapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* volatile sink = nullptr;

__attribute__((noinline)) void leakOnce()
{
    char* block = static_cast<char*>(std::malloc(64));
    std::memset(block, 1, 64);
    sink = block;
    sink = nullptr; // the only pointer to the block is gone
}

// Overwrites the stack below the caller, where a copy of the pointer may still stand.
__attribute__((noinline)) void clobberStack()
{
    volatile char pad[16384];
    for (int i = 0; i < int(sizeof pad); ++i)
        pad[i] = 0;
}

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
    clobberStack();
    return 0;
}
