#include "app/qadminmanager.h"
#include "app/qapp.h"
#include "app/qcoresettingsmanager.h"
#include "app/qhux.h"
#include "app/qpluginmanager.h"
#include "services/qviewmanager.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "app/qcorepluginmanager.h"
#include "qplayerstartup.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// A program folder "bin" beside an optional "data" folder.
struct Install
{
    explicit Install(bool withData)
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        if (withData) {
            EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        }
    }
    QString bin() const { return dir.path() + QStringLiteral("/bin"); }
    QString data() const { return QDir(dir.path() + QStringLiteral("/data")).absolutePath(); }
    QString top() const { return QDir(dir.path()).absolutePath(); }
    QTemporaryDir dir;
};

} // namespace

TEST(PlayerFolderChoice, Table)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        bool withData;
        const char* expected; // "data", "top", "chosen", "F" or "" for empty
        bool chooserAsked;
    };
    const QList<Case> cases {
        { "path wins over backup", { "revuon", "-backup", "-path", "/some/F" }, true, "F", false },
        { "first path is taken", { "revuon", "-path", "/some/F", "-path", "/other" }, true, "F", false },
        { "path last falls back to backup", { "revuon", "-backup", "-path" }, true, "data", false },
        { "backup without data opens the parent", { "revuon", "-backup" }, false, "top", false },
        { "flags are case-sensitive", { "revuon", "-PATH", "/some/F", "-Backup" }, true, "chosen", true },
        { "a flag is a whole argument", { "revuon", "--path", "/some/F", "-backups" }, true, "chosen", true },
        { "nothing asks the chooser", { "revuon" }, true, "chosen", true },
        { "path last without backup asks", { "revuon", "-path" }, true, "chosen", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install install(c.withData);
        bool asked = false;
        const QString folder = QPlayerStartup::chooseArchiveFolder(c.arguments, install.bin(), [&asked] {
            asked = true;
            return QStringLiteral("/chosen");
        });
        const QString expected = QLatin1String(c.expected);
        if (expected == QLatin1String("data")) {
            EXPECT_EQ(folder, install.data());
        } else if (expected == QLatin1String("top")) {
            EXPECT_EQ(folder, install.top());
        } else if (expected == QLatin1String("chosen")) {
            EXPECT_EQ(folder, QStringLiteral("/chosen"));
        } else {
            EXPECT_EQ(folder, QStringLiteral("/some/F"));
        }
        EXPECT_EQ(asked, c.chooserAsked);
    }
    // A cancelled chooser leaves the folder empty, and an empty folder adds no settings pair.
    const QString cancelled = QPlayerStartup::chooseArchiveFolder({ "revuon" }, "/nowhere", [] { return QString(); });
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_EQ(QPlayerStartup::playerArguments({ "revuon" }, cancelled), QStringList { "revuon" });
}

TEST(PlayerArguments, WritableMissingAndReadOnlyFolders)
{
    QTemporaryDir dir;
    const QStringList process { "revuon", "-path", dir.path(), "-play" };
    // Plain concatenation: the folder's own separators stay.
    const QString withSlash = dir.path() + QStringLiteral("/");
    EXPECT_EQ(QPlayerStartup::playerArguments(process, dir.path()),
        (process + QStringList { "-settings_path", dir.path() + "/playerSettings" }));
    EXPECT_EQ(QPlayerStartup::playerArguments(process, withSlash).last(), withSlash + "/playerSettings");
    EXPECT_EQ(QPlayerStartup::playerArguments(process, dir.path() + "/missing"), process);

    // A folder the process may not write: a read-only directory, or, for root, whom permissions do not
    // stop, a process's own folder in /proc, which nobody may write.
    QString readOnly;
    const QString locked = dir.path() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    for (const QString& candidate : { locked, QStringLiteral("/proc/1"), QStringLiteral("/proc") }) {
        const QFileInfo info(candidate);
        if (info.exists() && !info.isWritable()) {
            readOnly = candidate;
            break;
        }
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(readOnly.isEmpty()) << "no read-only folder to try";
    EXPECT_EQ(QPlayerStartup::playerArguments(process, readOnly), process);
}

// The engine and the GUI started as the player starts them on a writable folder: both keep their
// settings below "playerSettings", the two engine plugins are there in their order, the local device
// goes offline and the administrator is logged in without a password.
TEST(PlayerStartup, SettingsInTheFolderPluginsAndLocalDevice)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList arguments = QPlayerStartup::playerArguments(
        { "revuon", "-path", folder.path(), "-log_path", folder.path() + "/../revuon-logs" }, folder.path());
    const QString settings = folder.path() + "/playerSettings";
    ASSERT_EQ(arguments.mid(arguments.size() - 2), (QStringList { "-settings_path", settings }));

    QApp engine(folder.path(), arguments, QPlayerStartup::localDevice(), false, false);
    QPlayerStartup::addEnginePlugins(engine, QStringLiteral(STRONGBOX_DIR));
    const QStringList order = engine.pluginManager()->order();
    const int archiveAt = order.indexOf(QStringLiteral("ArchiveFile"));
    EXPECT_GE(archiveAt, 0) << order.join(',').toStdString();
    EXPECT_GT(order.indexOf(QStringLiteral("CorePluginMotionSearch")), archiveAt) << order.join(',').toStdString();
    EXPECT_EQ(QCoreSettingsManager::rootFromOptions(engine.cmdLine()), QDir(settings).absolutePath());

    {
        QHux hux(static_cast<QApplication*>(qApp), &engine, arguments, folder.path());
        EXPECT_EQ(hux.settingsPath(), settings);
        // The three built-in GUI plugins in their order, and the views file the program ships.
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLAYER_XML), folder.path() + "/player.xml"));
        QPlayerStartup::addGuiPlugins(hux);
        const QStringList gui = hux.pluginManager()->names();
        const int archiveGui = gui.indexOf(QStringLiteral("Archive"));
        EXPECT_GE(archiveGui, 0) << gui.join(',').toStdString();
        EXPECT_GT(gui.indexOf(QStringLiteral("Snapshots")), archiveGui);
        EXPECT_GT(gui.indexOf(QStringLiteral("HuxPluginMotionSearch")), gui.indexOf(QStringLiteral("Snapshots")));
        EXPECT_TRUE(hux.viewManager()->hasFactory(QStringLiteral("UserPlayerView")));
        QSignalSpy login(hux.adminManager(), &QAdminManager::loginChanged);
        QPlayerStartup::prepareLocalDevice(hux);
        EXPECT_TRUE(hux.adminManager()->isLoggedIn());
        ASSERT_EQ(login.count(), 1);
        EXPECT_TRUE(login.at(0).at(0).toBool());
        // Once logged in, a second call changes nothing.
        QPlayerStartup::prepareLocalDevice(hux);
        EXPECT_EQ(login.count(), 1);
        IfDeviceInfo* raw = nullptr;
        if (engine.devices()->device(QStringLiteral("hux"), &raw) && raw) {
            EXPECT_FALSE(raw->isOnline());
            raw->release();
        }
    }
    engine.exit();
    EXPECT_TRUE(QFileInfo(settings).isDir()) << "the engine and the GUI wrote below the folder";
}
