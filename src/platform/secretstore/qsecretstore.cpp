#include "qsecretstore.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Magic("HXS1");

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Only the owner may reach the key: a file or folder open to others is refused, not repaired, since
// someone may already have read it.
bool privateToOwner(const struct stat& info, mode_t allowedOthers)
{
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO) & ~allowedOthers) == 0;
}

bool makeFolder(const QString& folder, QString* error)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        if (!QDir().mkpath(QFileInfo(folder).path())) {
            setError(error, QStringLiteral("cannot make %1").arg(QFileInfo(folder).path()));
            return false;
        }
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            setError(error, QStringLiteral("cannot make %1: %2").arg(folder, errnoText()));
            return false;
        }
        if (::lstat(path.constData(), &info) != 0) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(folder, errnoText()));
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode) || !privateToOwner(info, 0)) {
        setError(error, QStringLiteral("the key folder %1 is not private to its owner").arg(folder));
        return false;
    }
    return true;
}

bool readAll(int fd, QByteArray* key)
{
    char buffer[QSecretStore::KeySize + 1];
    size_t total = 0;
    while (total < sizeof buffer) {
        const ssize_t got = ::read(fd, buffer + total, sizeof buffer - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    if (total != QSecretStore::KeySize)
        return false;
    *key = QByteArray(buffer, QSecretStore::KeySize);
    std::memset(buffer, 0, sizeof buffer);
    return true;
}

} // namespace

namespace {
QString configFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QFileInfo(config).isRelative())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config;
}
} // namespace

QString QSecretStore::defaultKeyFile() { return configFolder() + QStringLiteral("/hux/keys/secret.key"); }

QString QSecretStore::formerKeyFile() { return configFolder() + QStringLiteral("/hux/secret.key"); }

QSecretStore::QSecretStore(const QString& keyFile, const QString& formerKeyFile)
    : m_keyFile(keyFile)
    , m_formerKeyFile(formerKeyFile)
{
}

bool QSecretStore::readKey(bool create, QByteArray* key, QString* error)
{
    // A key made where earlier versions kept it still serves, as long as no key of the folder of
    // its own exists; it is never made there again.
    struct stat info {};
    if (!m_formerKeyFile.isEmpty() && ::lstat(QFile::encodeName(m_keyFile).constData(), &info) != 0
        && errno == ENOENT && QFileInfo::exists(m_formerKeyFile) && readKeyAt(m_formerKeyFile, false, key, nullptr))
        return true;
    return readKeyAt(m_keyFile, create, key, error);
}

bool QSecretStore::readKeyAt(const QString& keyFile, bool create, QByteArray* key, QString* error)
{
    const QString folder = QFileInfo(keyFile).path();
    if (create) {
        if (!makeFolder(folder, error))
            return false;
    } else {
        struct stat info {};
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || !privateToOwner(info, 0)) {
            setError(error, QStringLiteral("the key folder %1 is missing or not private").arg(folder));
            return false;
        }
    }
    const QByteArray path = QFile::encodeName(keyFile);
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // A plain buffer: gcc took a QByteArray's data for its 24-byte header and warned of an overread.
        unsigned char fresh[KeySize];
        if (RAND_bytes(fresh, KeySize) != 1) {
            setError(error, QStringLiteral("no random bytes for a key"));
            return false;
        }
        const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out >= 0) {
            const bool written = ::write(out, fresh, KeySize) == KeySize && ::fsync(out) == 0;
            ::close(out);
            OPENSSL_cleanse(fresh, sizeof fresh);
            if (!written) {
                ::unlink(path.constData());
                setError(error, QStringLiteral("cannot write %1").arg(keyFile));
                return false;
            }
        } else if (errno != EEXIST) {
            setError(error, QStringLiteral("cannot make %1: %2").arg(keyFile, errnoText()));
            return false;
        }
        // Made here or by another process meanwhile: read what is there.
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(keyFile, errnoText()));
        return false;
    }
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && privateToOwner(info, 0);
    const bool read = usable && readAll(fd, key);
    ::close(fd);
    if (!usable) {
        setError(error, QStringLiteral("the key file %1 is not private to its owner").arg(keyFile));
        return false;
    }
    if (!read) {
        setError(error, QStringLiteral("the key file %1 does not hold a key").arg(keyFile));
        return false;
    }
    return true;
}

bool QSecretStore::protect(const QByteArray& plain, QByteArray* out, QString* error)
{
    QByteArray key;
    if (!readKey(true, &key, error))
        return false;
    const bool done = protectWithKey(key, plain, out);
    key.fill('\0');
    if (!done)
        setError(error, QStringLiteral("encryption failed"));
    return done;
}

bool QSecretStore::unprotect(const QByteArray& value, QByteArray* plain, QString* error)
{
    if (!looksProtected(value)) {
        setError(error, QStringLiteral("not a protected value"));
        return false;
    }
    QByteArray key;
    if (!readKey(false, &key, error))
        return false;
    const bool done = unprotectWithKey(key, value, plain);
    key.fill('\0');
    if (!done)
        setError(error, QStringLiteral("the value does not match the key"));
    return done;
}

bool QSecretStore::looksProtected(const QByteArray& value)
{
    return value.size() >= Magic.size() + NonceSize + TagSize && value.startsWith(Magic);
}

bool QSecretStore::protectWithKey(const QByteArray& key, const QByteArray& plain, QByteArray* out)
{
    if (key.size() != KeySize || !out)
        return false;
    QByteArray nonce(NonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NonceSize) != 1)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(TagSize, '\0');
    int length = 0;
    int total = 0;
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
               reinterpret_cast<const unsigned char*>(nonce.constData()))
            == 1
        && EVP_EncryptUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(Magic.constData()),
               Magic.size())
            == 1;
    if (ok && !plain.isEmpty()) {
        ok = EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &length,
                 reinterpret_cast<const unsigned char*>(plain.constData()), plain.size())
            == 1;
        total = length;
    }
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &length) == 1;
    total += ok ? length : 0;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    cipher.resize(total);
    *out = Magic + nonce + cipher + tag;
    return true;
}

bool QSecretStore::unprotectWithKey(const QByteArray& key, const QByteArray& value, QByteArray* plain)
{
    if (key.size() != KeySize || !plain || !looksProtected(value))
        return false;
    const QByteArray nonce = value.mid(Magic.size(), NonceSize);
    const QByteArray cipher = value.mid(Magic.size() + NonceSize, value.size() - Magic.size() - NonceSize - TagSize);
    QByteArray tag = value.right(TagSize);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    QByteArray result(cipher.size() + 16, '\0');
    int length = 0;
    int total = 0;
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
               reinterpret_cast<const unsigned char*>(nonce.constData()))
            == 1
        && EVP_DecryptUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(Magic.constData()),
               Magic.size())
            == 1;
    if (ok && !cipher.isEmpty()) {
        ok = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(result.data()), &length,
                 reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size())
            == 1;
        total = length;
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(result.data()) + total, &length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        result.fill('\0');
        return false;
    }
    total += length;
    result.resize(total);
    *plain = result;
    return true;
}
