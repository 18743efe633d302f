#include "interfaces/apploginterface.h"
#include "assertcapture.h"
#include "guitestkit.h"
#include "platform/secretstore/qsecretstore.h"
#include "app/qcmdline.h"
#include "app/connection/qconnectionaddressbook.h"
#include "app/qdealerdata.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "smallvolume.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>

#include <sys/stat.h>

#include <functional>

namespace {

class RecordingLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString& argument) override { lines << text + " " + argument; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString& argument) override { lines << "! " + text + " " + argument; }
    QStringList lines;
};

// Whether a value holds the text in any form a settings file keeps (string, UTF-8 or UTF-16 bytes).
bool holds(const QVariant& value, const QString& text)
{
    if (value.type() == QVariant::List) {
        for (const QVariant& item : value.toList())
            if (holds(item, text))
                return true;
        return false;
    }
    if (value.type() == QVariant::Map) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (holds(it.value(), text))
                return true;
        return false;
    }
    if (value.type() == QVariant::ByteArray) {
        const QByteArray bytes = value.toByteArray();
        QByteArray utf16le;
        QByteArray utf16be;
        for (const QChar c : text) {
            utf16le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
            utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        }
        return bytes.contains(text.toUtf8()) || bytes.contains(utf16le) || bytes.contains(utf16be);
    }
    return value.toString().contains(text);
}

QConnectionAddress profile(const QString& id, bool server = false)
{
    QConnectionAddress a;
    a.m_id = id;
    a.m_description = "Profile " + id;
    a.setServerManager(server);
    if (server) {
        a.m_address = "10.0.0.1";
        a.m_login = "operator";
        a.m_password = "pw-" + id;
    }
    return a;
}

class AddressBookTest : public ::testing::Test
{
protected:
    AddressBookTest()
        // The key where the program keeps it below the test's XDG_CONFIG_HOME.
        : store(QSecretStore::defaultKeyFile(), QSecretStore::formerKeyFile())
        , dealer(nullptr, home.path())
    {
        manager.init(home.settingsPath());
        otherDealer.setDocument("<dealer><name>Other</name></dealer>");
    }
    // A book on the test's hux.ini; the default branding unless another dealer is given.
    std::unique_ptr<QConnectionAddressBook> open(DealerDataInterface* with = nullptr)
    {
        auto book = std::make_unique<QConnectionAddressBook>();
        book->setSecretStore(&store);
        book->setLog(&log);
        book->init(&manager, with ? with : &dealer);
        return book;
    }
    QVariant stored(const QString& key) const
    {
        return QSettings(home.iniFile(), QSettings::IniFormat).value("connectionAddressBook/" + key);
    }
    QByteArray file() const
    {
        QFile f(home.iniFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Every value of the file, decoded, and the raw bytes.
    bool fileHolds(const QString& text) const
    {
        QSettings settings(home.iniFile(), QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            if (holds(settings.value(key), text))
                return true;
        return file().contains(text.toUtf8());
    }

    GuiTestHome home;
    QSecretStore store;
    QSettingsManager manager;
    QDealerData dealer;
    QDealerData otherDealer;
    RecordingLog log;
};

TEST_F(AddressBookTest, FirstStartWithTheDefaultBrandingHoldsTheDemoProfile)
{
    auto book = open();
    ASSERT_EQ(book->count(), 1);
    const QConnectionAddress demo = book->at(0);
    EXPECT_EQ(demo.id(), "gcdczfzirqtmsrdq");
    EXPECT_TRUE(demo.serverManager());
    EXPECT_TRUE(demo.syncSettings());
    EXPECT_EQ(demo.port(), 8000);
    EXPECT_EQ(demo.login(), "demo");
    EXPECT_EQ(demo.imagePath(), "icons:/dealer/logo_demo.png");
    // The demo address and password are parameters, empty by default.
    EXPECT_TRUE(demo.address().isEmpty());
    EXPECT_TRUE(demo.password().isEmpty());
    EXPECT_EQ(stored("version").toInt(), 1);
    EXPECT_EQ(stored("addressList").toList().size(), 1);

    // Removed, it does not come back.
    ASSERT_TRUE(book->remove(0));
    EXPECT_EQ(open()->count(), 0);
}

TEST_F(AddressBookTest, DemoProfileTakesItsAddressAndPasswordFromParameters)
{
    QCmdLine cmdLine(QString(), { "hux", "-demo.address", "demo.example", "-demo.password", "d3mo" });
    auto book = std::make_unique<QConnectionAddressBook>();
    book->setSecretStore(&store);
    book->setCmdLine(&cmdLine);
    book->init(&manager, &dealer);
    ASSERT_EQ(book->count(), 1);
    EXPECT_EQ(book->at(0).address(), "demo.example");
    EXPECT_EQ(book->at(0).password(), "d3mo");
    EXPECT_FALSE(fileHolds("d3mo"));
}

TEST_F(AddressBookTest, AnotherBrandingStartsEmptyWithoutVersion)
{
    auto book = open(&otherDealer);
    EXPECT_EQ(book->count(), 0);
    EXPECT_FALSE(stored("version").isValid());
    ASSERT_TRUE(book->add(profile("a")));
    EXPECT_EQ(stored("version").toInt(), 1);
}

TEST_F(AddressBookTest, VersionWithoutListIsEmptyWithoutDefaults)
{
    {
        QSettingsLocal s("connectionAddressBook");
        s.setValue("version", 1);
    }
    EXPECT_EQ(open()->count(), 0);
}

TEST_F(AddressBookTest, DuplicatesInTheFileAreDroppedWhileLoading)
{
    {
        QSettingsLocal s("connectionAddressBook");
        QVariantMap one = profile("same").toVariant();
        QVariantMap two = profile("same").toVariant();
        two.insert("description", "second");
        QVariantMap three = profile("other").toVariant();
        three.remove("port");
        s.setValue("addressList", QVariantList { one, two, three });
        s.setValue("version", 1);
    }
    auto book = open();
    ASSERT_EQ(book->count(), 2);
    EXPECT_EQ(book->at(0).description(), "Profile same");
    EXPECT_EQ(book->at(1).port(), 0);
    EXPECT_EQ(stored("addressList").toList().size(), 2);
}

TEST_F(AddressBookTest, ChangesAndRefusals)
{
    auto book = open(&otherDealer);
    QSignalSpy changed(book.get(), &QConnectionAddressBook::addressListChanged);
    ASSERT_TRUE(book->add(profile("a")));
    ASSERT_TRUE(book->add(profile("b")));
    ASSERT_TRUE(book->add(profile("c")));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(book->add(profile("b")));
    EXPECT_EQ(changed.count(), 3);
    QConnectionAddress renamed = profile("b");
    renamed.m_description = "B!";
    EXPECT_TRUE(book->replace(1, renamed));
    EXPECT_EQ(book->at(1).description(), "B!");
    EXPECT_FALSE(book->replace(1, profile("c")));
    EXPECT_FALSE(book->replace(3, profile("x")));
    EXPECT_TRUE(book->replace(1, profile("x")));
    EXPECT_EQ(book->indexOf("x"), 1);
    EXPECT_EQ(book->indexOf("b"), -1);
    EXPECT_EQ(book->indexOf("A"), -1);
    EXPECT_TRUE(book->move(0, 2));
    EXPECT_EQ(book->at(2).id(), "a");
    const int before = changed.count();
    EXPECT_TRUE(book->move(1, 1));
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_FALSE(book->move(0, 3));
    EXPECT_FALSE(book->remove(-1));
    EXPECT_EQ(book->at(3).port(), 4321);
    EXPECT_FALSE(book->at(3).isValid());
    // The order reaches the file.
    auto again = open(&otherDealer);
    ASSERT_EQ(again->count(), 3);
    EXPECT_EQ(again->at(0).id(), "x");
    EXPECT_EQ(again->at(2).id(), "a");
}

TEST_F(AddressBookTest, PasswordsNeverReachTheFileInClearAndReadBack)
{
    auto book = open(&otherDealer);
    QConnectionAddress server = profile("srv", true);
    server.m_password = "Cl3arText!";
    server.m_protectPassword = "profileSecret";
    ASSERT_TRUE(book->add(server));
    EXPECT_FALSE(fileHolds("Cl3arText!"));
    EXPECT_FALSE(fileHolds("profileSecret"));
    const QVariantMap map = stored("addressList").toList().value(0).toMap();
    EXPECT_EQ(map.value("password").type(), QVariant::ByteArray);
    EXPECT_TRUE(QSecretStore::looksProtected(map.value("password").toByteArray()));
    EXPECT_FALSE(map.value("protectPassword").toByteArray().isEmpty());
    auto again = open(&otherDealer);
    EXPECT_EQ(again->at(0).password(), "Cl3arText!");
    EXPECT_EQ(again->at(0).protectPassword(), "profileSecret");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(home.iniFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AddressBookTest, ClearPasswordOfAnOlderFileIsProtectedAtTheNextSave)
{
    {
        QSettingsLocal s("connectionAddressBook");
        QVariantMap old = profile("srv", true).toVariant();
        old.insert("password", QString("legacyPass"));
        s.setValue("addressList", QVariantList { old });
        s.setValue("version", 1);
    }
    EXPECT_TRUE(fileHolds("legacyPass"));
    auto book = open(&otherDealer);
    ASSERT_EQ(book->count(), 1);
    EXPECT_EQ(book->at(0).password(), "legacyPass");
    // Loading re-adds every profile, which saves.
    EXPECT_FALSE(fileHolds("legacyPass"));
    EXPECT_EQ(open(&otherDealer)->at(0).password(), "legacyPass");
}

// The settings folder as the program makes it on a fresh install (open to others to read): the key
// lives in a folder of the store's own, so the password is still kept.
TEST_F(AddressBookTest, ASettingsFolderOthersCanReadStillKeepsPasswords)
{
    QDir().mkpath(home.path() + "/config/hux");
    ::chmod(QFile::encodeName(home.path() + "/config/hux").constData(), 0755);
    auto book = open(&otherDealer);
    ASSERT_TRUE(book->add(profile("srv", true)));
    EXPECT_TRUE(book->passwordError().isEmpty()) << book->passwordError().toStdString();
    EXPECT_FALSE(fileHolds("pw-srv"));
    EXPECT_EQ(open(&otherDealer)->at(0).password(), "pw-srv");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(home.path() + "/config/hux/keys").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AddressBookTest, WithoutAUsableKeyNoPasswordIsStored)
{
    QDir().mkpath(home.path() + "/config/hux/keys");
    ::chmod(QFile::encodeName(home.path() + "/config/hux/keys").constData(), 0755);
    auto book = open(&otherDealer);
    ASSERT_TRUE(book->add(profile("srv", true)));
    EXPECT_TRUE(book->passwordError().contains("not private")) << book->passwordError().toStdString();
    EXPECT_FALSE(fileHolds("pw-srv"));
    EXPECT_TRUE(stored("addressList").toList().value(0).toMap().value("password").toByteArray().isEmpty());
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.last().startsWith("! Login password not stored: ")) << log.lines.last().toStdString();
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("pw-srv"));
}

TEST_F(AddressBookTest, WithoutSettingsManagerTheBookStaysEmptyAndNeverWrites)
{
    QAssertCapture asserts;
    QConnectionAddressBook book;
    book.init(nullptr, nullptr);
    EXPECT_EQ(asserts.count(), 2);
    EXPECT_EQ(book.count(), 0);
    EXPECT_TRUE(book.add(profile("a")));
    EXPECT_EQ(asserts.count(), 3);
    EXPECT_TRUE(asserts.texts().last().contains("Q_ASSERTL(m_settings)"));
    EXPECT_FALSE(file().contains("connectionAddressBook"));
}

// A change the settings file cannot take (a full disk) is refused and undone: the list in memory
// stays what the file holds, no change is announced, and writeError says why. A removal and a move
// once said nothing and were lost at the next start.
TEST(AddressBookFullDisk, EveryChangeThatCannotBeWrittenIsRefusedAndUndone)
{
    GuiTestHome home;
    SmallVolume volume(home.settingsPath(), "size=256k");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    QSettingsLocal::setDirectory(home.settingsPath());
    QSecretStore store(QSecretStore::defaultKeyFile(), QSecretStore::formerKeyFile());
    QSettingsManager manager;
    manager.init(home.settingsPath());
    QDealerData other;
    other.setDocument("<dealer><name>Other</name></dealer>");
    RecordingLog log;
    const auto open = [&](QConnectionAddressBook& book) {
        book.setSecretStore(&store);
        book.setLog(&log);
        book.init(&manager, &other);
    };
    QConnectionAddressBook book;
    open(book);
    ASSERT_TRUE(book.add(profile("a")));
    ASSERT_TRUE(book.add(profile("b")));
    ASSERT_GT(volume.fill(), 0);
    QConnectionAddress renamed = profile("a");
    renamed.m_description = "A!";
    const struct {
        const char* what;
        std::function<bool()> change;
    } cases[] = {
        { "add", [&] { return book.add(profile("c")); } },
        { "replace", [&] { return book.replace(0, renamed); } },
        { "remove", [&] { return book.remove(0); } },
        { "move", [&] { return book.move(0, 1); } },
    };
    QSignalSpy changed(&book, &QConnectionAddressBook::addressListChanged);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.change());
        ASSERT_EQ(book.count(), 2);
        EXPECT_EQ(book.at(0).id(), "a");
        EXPECT_EQ(book.at(0).description(), "Profile a");
        EXPECT_EQ(book.at(1).id(), "b");
        EXPECT_TRUE(book.writeError().endsWith("cannot be written: its disk is full")) << book.writeError().toStdString();
    }
    EXPECT_EQ(changed.count(), 0);
    // What a next start reads.
    ASSERT_TRUE(QFile::remove(volume.filePath(".filler")));
    QConnectionAddressBook again;
    open(again);
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.at(0).id(), "a");
    EXPECT_EQ(again.at(1).id(), "b");
}

TEST(QConnectionAddress, InvariantsAndCompleteness)
{
    QConnectionAddress a;
    EXPECT_EQ(a.port(), 4321);
    EXPECT_FALSE(a.isValid());
    EXPECT_TRUE(a.isComplete());
    a.setSyncSettings(true);
    EXPECT_FALSE(a.syncSettings());
    a.setServerManager(true);
    a.setSyncSettings(true);
    EXPECT_TRUE(a.syncSettings());
    a.setServerManager(false);
    EXPECT_FALSE(a.syncSettings());

    a.setServerManager(true);
    EXPECT_FALSE(a.isComplete());
    a.m_address = "host";
    a.m_domainLogin = true;
    EXPECT_TRUE(a.isComplete());
    a.m_domainLogin = false;
    a.m_login = "u";
    EXPECT_FALSE(a.isComplete());
    a.m_password = "p";
    EXPECT_TRUE(a.isComplete());
    a.m_port = 0;
    EXPECT_FALSE(a.isComplete());

    // A stored true syncSettings of a local profile stays as stored until the next setter.
    QVariantMap map;
    map.insert("id", "x");
    map.insert("syncSettings", true);
    QConnectionAddress b;
    b.fromVariant(map);
    EXPECT_TRUE(b.syncSettings());
    EXPECT_EQ(b.port(), 0);
    EXPECT_EQ(b.toVariant().size(), 12);
}

// A server address typed with its port: host and port apart, a bare IPv6 address and what is no
// port left as they are; a profile stored so connects to the typed port.
TEST(QConnectionAddress, AnAddressWithItsPortSplitsIntoHostAndPort)
{
    const struct {
        const char* text;
        bool split;
        const char* host;
        int port;
    } table[] = {
        { "127.0.0.1:48100", true, "127.0.0.1", 48100 },
        { " vur.example:4321 ", true, "vur.example", 4321 },
        { "[fe80::1]:8000", true, "fe80::1", 8000 },
        { "127.0.0.1", false, "", 0 },
        { "fe80::1", false, "", 0 },
        { "::1", false, "", 0 },
        { "host:0", false, "", 0 },
        { "host:65536", false, "", 0 },
        { "host:port", false, "", 0 },
        { "host:", false, "", 0 },
        { ":4321", false, "", 0 },
        { "a b:4321", false, "", 0 },
        { "", false, "", 0 },
    };
    for (const auto& row : table) {
        QString host = QStringLiteral("kept");
        int port = -1;
        EXPECT_EQ(QConnectionAddress::splitHostPort(QLatin1String(row.text), &host, &port), row.split) << row.text;
        EXPECT_EQ(host, row.split ? QLatin1String(row.host) : QStringLiteral("kept")) << row.text;
        EXPECT_EQ(port, row.split ? row.port : -1) << row.text;
    }
    QConnectionAddress stored;
    stored.m_address = QStringLiteral("127.0.0.1:48100");
    stored.m_port = 4321;
    EXPECT_EQ(stored.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored.hostPort(), 48100);
    stored.m_address = QStringLiteral(" vur.example ");
    EXPECT_EQ(stored.host(), QStringLiteral("vur.example"));
    EXPECT_EQ(stored.hostPort(), 4321);
}

} // namespace
