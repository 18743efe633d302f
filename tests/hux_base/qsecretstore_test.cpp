#include "platform/secretstore/qsecretstore.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST(QSecretStore, ProtectMakesAPrivateKeyAndRoundTrips)
{
    QTemporaryDir dir;
    QSecretStore store(dir.filePath("hux/secret.key"));
    QByteArray sealed;
    QString error;
    ASSERT_TRUE(store.protect("pässword", &sealed, &error)) << error.toStdString();
    EXPECT_EQ(modeOf(dir.filePath("hux")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("hux/secret.key")), 0600u);
    EXPECT_EQ(QFileInfo(dir.filePath("hux/secret.key")).size(), QSecretStore::KeySize);
    EXPECT_TRUE(sealed.startsWith("HXS1"));
    EXPECT_FALSE(sealed.contains("pässword"));
    QByteArray plain;
    ASSERT_TRUE(store.unprotect(sealed, &plain, &error)) << error.toStdString();
    EXPECT_EQ(plain, QByteArray("pässword"));

    // Every value has its own nonce; the same key reads both.
    QByteArray second;
    ASSERT_TRUE(store.protect("pässword", &second));
    EXPECT_NE(second, sealed);
    QSecretStore again(dir.filePath("hux/secret.key"));
    EXPECT_TRUE(again.unprotect(second, &plain));
    // An empty secret is a value too.
    ASSERT_TRUE(store.protect(QByteArray(), &second));
    EXPECT_TRUE(store.unprotect(second, &plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST(QSecretStore, TamperedOrForeignValuesAreRefused)
{
    QTemporaryDir dir;
    QSecretStore store(dir.filePath("k/secret.key"));
    QByteArray sealed;
    ASSERT_TRUE(store.protect("secret", &sealed));
    QByteArray plain;
    for (int i = 0; i < sealed.size(); ++i) {
        QByteArray bad = sealed;
        bad[i] = char(bad[i] ^ 0x01);
        EXPECT_FALSE(store.unprotect(bad, &plain)) << i;
    }
    EXPECT_FALSE(store.unprotect(sealed.left(sealed.size() - 1), &plain));
    EXPECT_FALSE(store.unprotect("secret", &plain));
    QSecretStore other(dir.filePath("other/secret.key"));
    QByteArray foreign;
    ASSERT_TRUE(other.protect("secret", &foreign));
    EXPECT_FALSE(store.unprotect(foreign, &plain));
}

TEST(QSecretStore, KeysOthersCanReachAreRefused)
{
    QTemporaryDir dir;
    const QString key = dir.filePath("hux/secret.key");
    QSecretStore store(key);
    QByteArray sealed;
    ASSERT_TRUE(store.protect("secret", &sealed));
    QByteArray plain;
    QString error;

    ::chmod(QFile::encodeName(key).constData(), 0644);
    EXPECT_FALSE(store.unprotect(sealed, &plain, &error));
    EXPECT_FALSE(store.protect("x", &sealed, &error));
    EXPECT_TRUE(error.contains("not private")) << error.toStdString();
    ::chmod(QFile::encodeName(key).constData(), 0600);
    ::chmod(QFile::encodeName(dir.filePath("hux")).constData(), 0755);
    EXPECT_FALSE(store.unprotect(sealed, &plain, &error));
    ::chmod(QFile::encodeName(dir.filePath("hux")).constData(), 0700);
    EXPECT_TRUE(store.unprotect(sealed, &plain, &error)) << error.toStdString();

    // A key file that is a link is never followed, nor one of the wrong size used.
    QTemporaryDir linked;
    ASSERT_TRUE(QDir().mkpath(linked.filePath("hux")));
    ::chmod(QFile::encodeName(linked.filePath("hux")).constData(), 0700);
    ASSERT_TRUE(QFile::link(key, linked.filePath("hux/secret.key")));
    QSecretStore viaLink(linked.filePath("hux/secret.key"));
    EXPECT_FALSE(viaLink.unprotect(sealed, &plain));
    EXPECT_FALSE(viaLink.protect("x", &plain));
    QFile::remove(linked.filePath("hux/secret.key"));
    QFile shortKey(linked.filePath("hux/secret.key"));
    ASSERT_TRUE(shortKey.open(QIODevice::WriteOnly));
    shortKey.write("short");
    shortKey.close();
    ::chmod(QFile::encodeName(shortKey.fileName()).constData(), 0600);
    EXPECT_FALSE(viaLink.protect("x", &plain, &error));
    EXPECT_TRUE(error.contains("does not hold a key")) << error.toStdString();
}

// The default key folder is the store's own below the settings folder; a key an earlier version
// made in the settings folder itself still reads and seals until a key of the own folder exists.
TEST(QSecretStore, DefaultKeyFolderIsItsOwnAndAFormerKeyStillServes)
{
    QTemporaryDir dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    const QString keyFile = QSecretStore::defaultKeyFile();
    const QString former = QSecretStore::formerKeyFile();
    qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(keyFile, dir.filePath("config/hux/keys/secret.key"));
    EXPECT_EQ(former, dir.filePath("config/hux/secret.key"));

    // As a program makes its settings folder: open to others to read.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/hux")));
    ::chmod(QFile::encodeName(dir.filePath("config/hux")).constData(), 0755);
    QSecretStore fresh(keyFile, former);
    QByteArray sealed;
    QString error;
    ASSERT_TRUE(fresh.protect("secret", &sealed, &error)) << error.toStdString();
    EXPECT_EQ(modeOf(dir.filePath("config/hux/keys")), 0700u);
    EXPECT_FALSE(QFileInfo::exists(former));

    // An earlier install: its key in a private settings folder, no key folder of its own yet.
    QTemporaryDir earlier;
    ASSERT_TRUE(QDir().mkpath(earlier.filePath("hux")));
    ::chmod(QFile::encodeName(earlier.filePath("hux")).constData(), 0700);
    QSecretStore old(earlier.filePath("hux/secret.key"));
    QByteArray oldSealed;
    ASSERT_TRUE(old.protect("kept", &oldSealed));
    QSecretStore upgraded(earlier.filePath("hux/keys/secret.key"), earlier.filePath("hux/secret.key"));
    QByteArray plain;
    ASSERT_TRUE(upgraded.unprotect(oldSealed, &plain, &error)) << error.toStdString();
    EXPECT_EQ(plain, QByteArray("kept"));
    ASSERT_TRUE(upgraded.protect("new", &sealed));
    EXPECT_TRUE(old.unprotect(sealed, &plain));
    EXPECT_FALSE(QFileInfo::exists(earlier.filePath("hux/keys/secret.key")));
}

TEST(QSecretStore, UnprotectNeverMakesAKey)
{
    QTemporaryDir dir;
    QSecretStore store(dir.filePath("hux/secret.key"));
    QByteArray plain;
    EXPECT_FALSE(store.unprotect(QByteArray("HXS1") + QByteArray(40, 'x'), &plain));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("hux/secret.key")));
}

} // namespace
