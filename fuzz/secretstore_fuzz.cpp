#include "platform/secretstore/qsecretstore.h"

#include <cstddef>
#include <cstdint>

// Stored login passwords come back from a settings file anyone with the file can edit: every input
// is unprotected with a fixed key, as it stands and behind the magic; what this key protects must
// come back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray key(QSecretStore::KeySize, '\x5a');
    const QByteArray value(reinterpret_cast<const char*>(data), int(size));
    QByteArray plain;
    QSecretStore::unprotectWithKey(key, value, &plain);
    // With the magic in front, the rest is parsed as nonce, ciphertext and tag.
    QSecretStore::unprotectWithKey(key, QByteArray("HXS1") + value, &plain);
    QByteArray sealed;
    if (!QSecretStore::protectWithKey(key, value, &sealed) || !QSecretStore::unprotectWithKey(key, sealed, &plain)
        || plain != value)
        __builtin_trap();
    return 0;
}
