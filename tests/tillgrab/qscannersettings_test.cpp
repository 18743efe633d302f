// The shared scanner settings: defaults, values of the wrong type, and the password's protected
// form, read back through the per-user secret store.

#include "qscannersettings.h"
#include "qsecretstore.h"
#include "scannertestkit.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using scannertest::ScannerHome;

namespace {

QScannerSettings readStored(const ScannerHome& home, QStringList* warnings)
{
    QSettings settings(home.settingsFile(), QSettings::IniFormat);
    QSecretStore store;
    return QScannerSettings::read(settings, store, warnings);
}

TEST(ScannerSettings, ValuesOfTheWrongTypeKeepTheirDefaultsWithAWarning)
{
    struct Case
    {
        const char* name;
        QVariant configuration;
        int warnings;
        QString host;
        int port;
        QString login;
        int pos;
    };
    const QVariantList list { 1, 2 };
    const Case cases[] = {
        { "Absent", QVariant(), 0, "127.0.0.1", 8080, "1", 0 },
        { "AllSet",
            QVariantMap { { "host", "10.1.2.3" }, { "port", 81 }, { "login", "cashier" }, { "pos", 4 } }, 0,
            "10.1.2.3", 81, "cashier", 4 },
        { "ConfigurationIsAString", QStringLiteral("host=evil"), 1, "127.0.0.1", 8080, "1", 0 },
        { "PortIsNoNumber", QVariantMap { { "port", "x" }, { "pos", 2 } }, 1, "127.0.0.1", 8080, "1", 2 },
        { "PortOutOfRange", QVariantMap { { "port", 70000 } }, 1, "127.0.0.1", 8080, "1", 0 },
        { "NegativePos", QVariantMap { { "pos", -7 }, { "login", "a" } }, 1, "127.0.0.1", 8080, "a", 0 },
        { "PosAboveTheLast", QVariantMap { { "pos", 999 } }, 1, "127.0.0.1", 8080, "1", 0 },
        { "HostIsAList", QVariantMap { { "host", list } }, 1, "127.0.0.1", 8080, "1", 0 },
        { "NumberAsText", QVariantMap { { "port", "8081" }, { "pos", "3" } }, 0, "127.0.0.1", 8081, "1", 3 },
    };
    for (const Case& c : cases) {
        ScannerHome home;
        if (c.configuration.isValid())
            home.store(c.configuration);
        QStringList warnings;
        const QScannerSettings s = readStored(home, &warnings);
        EXPECT_EQ(warnings.size(), c.warnings) << c.name << " " << warnings.join('|').toStdString();
        EXPECT_EQ(s.host, c.host) << c.name;
        EXPECT_EQ(s.port, c.port) << c.name;
        EXPECT_EQ(s.login, c.login) << c.name;
        EXPECT_EQ(s.pos, c.pos) << c.name;
        EXPECT_TRUE(s.password.isEmpty()) << c.name;
        EXPECT_TRUE(s.deviceName.isEmpty()) << c.name;
    }
}

TEST(ScannerSettings, WritesExactlySixKeysWithThePasswordProtected)
{
    ScannerHome home;
    home.store(QVariantMap { { "stale", 1 }, { "host", "old" } });
    QScannerSettings s;
    s.host = QStringLiteral("hux.local");
    s.port = 8443;
    s.login = QStringLiteral("cashier");
    s.password = QStringLiteral("p@ss word");
    s.pos = 2;
    s.deviceName = QStringLiteral("Virtual core XTEST keyboard");
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        QSecretStore store;
        QString error;
        ASSERT_TRUE(s.write(settings, store, &error)) << error.toStdString();
    }
    const QVariantMap stored = home.stored().toMap();
    EXPECT_EQ(stored.keys(), (QStringList { "deviceName", "host", "login", "password", "port", "pos" }));
    EXPECT_TRUE(QSecretStore::looksProtected(stored.value("password").toByteArray()));
    QFile file(home.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("p@ss")) << "the password is stored in the clear";
    QStringList warnings;
    const QScannerSettings back = readStored(home, &warnings);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.host, s.host);
    EXPECT_EQ(back.port, s.port);
    EXPECT_EQ(back.pos, s.pos);
    EXPECT_EQ(back.deviceName, s.deviceName);
}

TEST(ScannerSettings, PasswordForms)
{
    ScannerHome home;
    QByteArray ours;
    ASSERT_TRUE(QSecretStore().protect("mine", &ours));
    QByteArray foreign;
    QTemporaryDir otherDir;
    ASSERT_TRUE(QSecretStore(otherDir.filePath("other.key")).protect("theirs", &foreign));
    struct Case
    {
        const char* name;
        QVariant stored;
        QString password;
        int warnings;
    };
    const Case cases[] = {
        { "PlainTextOfAnEarlierInstallation", QStringLiteral("legacy pw"), "legacy pw", 0 },
        { "Protected", ours, "mine", 0 },
        { "ProtectedWithAnotherKey", foreign, QString(), 1 },
        { "Empty", QByteArray(), QString(), 0 },
    };
    for (const Case& c : cases) {
        home.store(QVariantMap { { "password", c.stored }, { "login", "u" } });
        QStringList warnings;
        const QScannerSettings s = readStored(home, &warnings);
        EXPECT_EQ(s.password, c.password) << c.name;
        EXPECT_EQ(warnings.size(), c.warnings) << c.name;
        EXPECT_EQ(s.login, QStringLiteral("u")) << c.name;
        // Reading never rewrites: the stored value stays until the user saves.
        EXPECT_EQ(home.stored().toMap().value("password"), c.stored) << c.name;
        for (const QString& warning : warnings)
            EXPECT_FALSE(warning.contains("theirs"));
    }
}

} // namespace
