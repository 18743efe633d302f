#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Secrets at rest under a key that only the operator's account can read: a 256-bit key in a file of
// its own (mode 0600, in a folder made 0700), AES-256-GCM. A protected value is the magic "HXS1",
// a 12-byte nonce, the ciphertext and the 16-byte tag; the magic is also authenticated.
// Used in place of a desktop keyring, which needs a session bus that a locked-down operator PC
// may not have.
class QSecretStore
{
public:
    // The default key file: $XDG_CONFIG_HOME/hux/keys/secret.key (else ~/.config/hux/keys/...), in
    // a folder of the store's own, so that the settings folder around it may be open to others.
    static QString defaultKeyFile();
    // Where earlier versions made the key: $XDG_CONFIG_HOME/hux/secret.key.
    static QString formerKeyFile();

    // formerKeyFile: a key read (never made) while keyFile does not exist.
    explicit QSecretStore(const QString& keyFile = defaultKeyFile(), const QString& formerKeyFile = QString());

    QString keyFile() const { return m_keyFile; }

    // Makes the key file when it does not exist (O_EXCL, so two processes never both make one).
    // False with a reason when the key cannot be used: a key file or folder that others can read or
    // write or that another user owns, a symbolic link, a file of the wrong size.
    bool protect(const QByteArray& plain, QByteArray* out, QString* error = nullptr);
    // Never makes a key. False for anything not made by protect with this key.
    bool unprotect(const QByteArray& value, QByteArray* plain, QString* error = nullptr);

    // Whether the value has the protected form's magic (no check of its contents).
    static bool looksProtected(const QByteArray& value);
    // Decrypts with a given key; the parser of protected values, apart from the key file.
    static bool unprotectWithKey(const QByteArray& key, const QByteArray& value, QByteArray* plain);
    static bool protectWithKey(const QByteArray& key, const QByteArray& plain, QByteArray* out);

    static constexpr int KeySize = 32;
    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

private:
    bool readKey(bool create, QByteArray* key, QString* error);
    bool readKeyAt(const QString& keyFile, bool create, QByteArray* key, QString* error);

    QString m_keyFile;
    QString m_formerKeyFile;
};
