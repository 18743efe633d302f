#include "qwinhelpers.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kIePath = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer");
const QString kEmulationPath = QStringLiteral(
    "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");

class QRegistryKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QWinHelpers::setRegistryFile(registry());
    }
    void TearDown() override { QWinHelpers::setRegistryFile(QString()); }

    QString registry() const { return m_dir.filePath(QStringLiteral("registry.ini")); }

    void seed(const QString& key, const QVariant& value)
    {
        QSettings ini(registry(), QSettings::IniFormat);
        ini.setValue(key, value);
    }

    QVariant stored(const QString& key) const
    {
        return QSettings(registry(), QSettings::IniFormat).value(key);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(QRegistryKeyTest, DwordIsWrittenTypedAndIsNotAString)
{
    {
        QRegistryKey key = QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser, kEmulationPath, false);
        ASSERT_TRUE(key.isValid());
        EXPECT_TRUE(QWinHelpers::writeRegistryDword(key, QStringLiteral("Hux.exe"), 11001));
        EXPECT_TRUE(QWinHelpers::readRegistryString(key, QStringLiteral("Hux.exe")).isEmpty());
    }
    const QString name = QStringLiteral("HKEY_CURRENT_USER/SOFTWARE/Microsoft/Internet "
                                        "Explorer/Main/FeatureControl/FEATURE_BROWSER_EMULATION/Hux.exe");
    EXPECT_EQ(stored(name).toString(), QStringLiteral("dword:00002af9"));

    // Names match without regard to case, as in the registry: the same value is overwritten.
    QRegistryKey again = QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser,
        kEmulationPath.toLower().replace(QLatin1Char('\\'), QStringLiteral("\\\\")), false);
    EXPECT_TRUE(QWinHelpers::writeRegistryDword(again, QStringLiteral("HUX.EXE"), 0xffffffffu));
    EXPECT_EQ(stored(name).toString(), QStringLiteral("dword:ffffffff"));
    EXPECT_EQ(QSettings(registry(), QSettings::IniFormat).allKeys().size(), 1);
}

TEST_F(QRegistryKeyTest, StringsAreReadOnlyWhenTheyAreStringsThatFit)
{
    const QString prefix = QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Internet Explorer/");
    const QString longest(QRegistryKey::MaxStringBytes / 2 - 1, QLatin1Char('x'));
    struct Case
    {
        const char* name;
        QVariant value;
        QString expected;
    };
    const Case cases[] = {
        { "svcVersion", QStringLiteral("sz:11.0.19041.1"), QStringLiteral("11.0.19041.1") },
        { "Empty", QStringLiteral("sz:"), QString() },
        { "Comma", QStringLiteral("sz:a, b"), QStringLiteral("a, b") },
        { "Wide", QStringLiteral("sz:Zażółć"), QStringLiteral("Zażółć") },
        { "Longest", QStringLiteral("sz:") + longest, longest },
        { "TooLong", QStringLiteral("sz:") + longest + QLatin1Char('x'), QString() },
        { "Dword", QStringLiteral("dword:0000000b"), QString() },
        { "Untyped", QStringLiteral("11.0"), QString() },
        { "Number", 11, QString() },
        { "List", QStringList({ QStringLiteral("sz:a"), QStringLiteral("b") }), QString() },
    };
    for (const Case& c : cases)
        seed(prefix + QLatin1String(c.name), c.value);

    const QRegistryKey key
        = QWinHelpers::openRegistryKey(QRegistryRoot::LocalMachine, kIePath.toUpper(), true);
    ASSERT_TRUE(key.isValid());
    for (const Case& c : cases) {
        EXPECT_EQ(QWinHelpers::readRegistryString(key, QString::fromLatin1(c.name)), c.expected) << c.name;
        EXPECT_EQ(QWinHelpers::readRegistryString(key, QString::fromLatin1(c.name).toLower()), c.expected)
            << c.name;
    }
    EXPECT_TRUE(QWinHelpers::readRegistryString(key, QStringLiteral("Missing")).isEmpty());
    // The same name under another root is another value.
    const QRegistryKey user = QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser, kIePath, true);
    EXPECT_TRUE(QWinHelpers::readRegistryString(user, QStringLiteral("svcVersion")).isEmpty());
}

TEST_F(QRegistryKeyTest, WithoutAUsableKeyNothingIsReadOrWritten)
{
    seed(QStringLiteral("HKEY_CURRENT_USER/a/b/v"), QStringLiteral("sz:text"));
    const QRegistryKey none;
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(QWinHelpers::readRegistryString(none, QStringLiteral("v")).isEmpty());
    EXPECT_FALSE(QWinHelpers::writeRegistryDword(none, QStringLiteral("v"), 1));

    const QRegistryKey slash
        = QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser, QStringLiteral("a/b"), true);
    EXPECT_FALSE(slash.isValid());
    EXPECT_TRUE(QWinHelpers::readRegistryString(slash, QStringLiteral("v")).isEmpty());
    EXPECT_FALSE(QWinHelpers::openRegistryKey(QRegistryRoot(42), QStringLiteral("a"), true).isValid());

    const QRegistryKey readOnly
        = QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser, QStringLiteral("a\\b"), true);
    ASSERT_TRUE(readOnly.isValid());
    EXPECT_EQ(QWinHelpers::readRegistryString(readOnly, QStringLiteral("v")), QStringLiteral("text"));
    EXPECT_FALSE(QWinHelpers::writeRegistryDword(readOnly, QStringLiteral("n"), 1));

    const QRegistryKey writable
        = QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser, QStringLiteral("a\\b"), false);
    for (const char* name : { "", "x/y", "x\\y" }) {
        EXPECT_FALSE(QWinHelpers::writeRegistryDword(writable, QString::fromLatin1(name), 1)) << name;
        EXPECT_TRUE(QWinHelpers::readRegistryString(writable, QString::fromLatin1(name)).isEmpty()) << name;
    }
    EXPECT_EQ(
        QSettings(registry(), QSettings::IniFormat).allKeys(), QStringList({ "HKEY_CURRENT_USER/a/b/v" }));
}

TEST_F(QRegistryKeyTest, AFileThatCannotBeWrittenGivesNoWritableKey)
{
    QFile blocker(m_dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QWinHelpers::setRegistryFile(m_dir.filePath(QStringLiteral("file/registry.ini")));

    EXPECT_FALSE(
        QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser, QStringLiteral("a"), false).isValid());
    const QRegistryKey readOnly
        = QWinHelpers::openRegistryKey(QRegistryRoot::CurrentUser, QStringLiteral("a"), true);
    EXPECT_TRUE(QWinHelpers::readRegistryString(readOnly, QStringLiteral("v")).isEmpty());
}

TEST(QRegistryFile, DefaultLivesInTheUsersConfigFolder)
{
    QWinHelpers::setRegistryFile(QString());
    EXPECT_TRUE(QWinHelpers::registryFile().endsWith(QStringLiteral("/Hux/registry.ini")));
}
