// The profile lock: every name of a held folder meets it, the default profile's two folders are
// both held, a copy of a lock file holds nothing, a read-only folder is still guarded, and what
// the holder started keeps nothing once it lets go.
#include "app/qprofilelock.h"
#include "guitestkit.h"
#include "smallvolume.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <unistd.h>

namespace {

QString lockIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("hux.lock")); }

// The engine's default root follows the application's name, as in hux.
class HuxName
{
public:
    HuxName()
        : m_was(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(QStringLiteral("Hux"));
    }
    ~HuxName() { QCoreApplication::setApplicationName(m_was); }

private:
    QString m_was;
};

// The configuration folder the defaults derive from, restored after.
class ConfigHome
{
public:
    explicit ConfigHome(const QString& path)
        : m_was(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    }
    ~ConfigHome()
    {
        if (m_was.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_was);
    }

private:
    QByteArray m_was;
};

TEST(ProfileLock, EveryNameOfAHeldFolderMeetsItsLock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("profile");
    QProfileLock first;
    ASSERT_TRUE(first.take({ folder }));
    EXPECT_TRUE(QFileInfo::exists(lockIn(folder)));
    ASSERT_TRUE(QFile::link(folder, dir.filePath("link")));
    const QString names[] = {
        folder,
        folder + "/",
        folder + "/../profile",
        dir.filePath("link"),
        QDir::current().relativeFilePath(folder),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QProfileLock second;
        QProfileLock::Holder holder;
        EXPECT_FALSE(second.take({ name }, &holder));
        EXPECT_EQ(holder.pid, qint64(::getpid()));
        EXPECT_TRUE(holder.lockFile.endsWith("/hux.lock")) << holder.lockFile.toStdString();
        EXPECT_TRUE(second.lockFiles().isEmpty()) << "a refused start keeps nothing";
    }
    // One start naming one folder twice (its GUI folder a link to its engine folder) holds it.
    QProfileLock both;
    first.release();
    EXPECT_TRUE(both.take({ folder, dir.filePath("link") }));
    EXPECT_EQ(both.lockFiles().filter("/hux.lock").size(), 1);
    // The folder's lock file is the holder's still, with its process id in it.
    QFile file(lockIn(folder));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), QByteArray::number(qint64(::getpid())));
}

// The default profile keeps the engine's settings in the configuration folder's "hux" and the
// GUI's in its "gui"; "-settings_path" names one folder for both. Whichever of the default's
// folders a start names, it meets the default's lock.
TEST(ProfileLock, TheDefaultProfilesFoldersAreBothHeld)
{
    const HuxName name;
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const ConfigHome home(config.path());
    const QString root = config.filePath("hux");
    const QStringList folders = QProfileLock::profileFolders(QString(), { "hux", "-s", "2" });
    EXPECT_EQ(folders, QStringList({ root, root + "/gui" }));
    QProfileLock first;
    ASSERT_TRUE(first.take(folders));
    EXPECT_EQ(first.lockFiles().filter("/hux.lock").size(), 2);

    struct Row
    {
        QString named;
        bool refused;
        QString heldFolder;
    };
    const Row rows[] = {
        { root + "/gui", true, root + "/gui" },
        { root, true, root },
        { config.filePath("other"), false, QString() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.named.toStdString());
        const QStringList named = QProfileLock::profileFolders(QString(), { "hux", "-settings_path", row.named });
        EXPECT_EQ(named, QStringList { row.named });
        QProfileLock second;
        QProfileLock::Holder holder;
        EXPECT_EQ(second.take(named, &holder), !row.refused);
        EXPECT_EQ(holder.folder, row.heldFolder);
    }

    // The GUI's folder may also come from the program folder's own "hux.ini".
    QTemporaryDir program;
    {
        QSettings options(program.filePath("hux.ini"), QSettings::IniFormat);
        options.setValue("Hux/settings_path", config.filePath("elsewhere"));
    }
    EXPECT_EQ(QProfileLock::profileFolders(program.path(), { "hux" }), QStringList({ root, config.filePath("elsewhere") }));
}

// A copy of a held profile (a clone, a backup made while it ran) names the live holder in its
// lock file but carries no kernel lock: it is free. So is a lock file a killed process left.
TEST(ProfileLock, ACopiedOrLeftLockFileHoldsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString held = dir.filePath("held");
    QProfileLock holder;
    ASSERT_TRUE(holder.take({ held }));
    for (const QString& copy : { dir.filePath("copy"), dir.filePath("left") }) {
        SCOPED_TRACE(copy.toStdString());
        ASSERT_TRUE(QDir().mkpath(copy));
        if (copy.endsWith("copy")) {
            ASSERT_TRUE(QFile::copy(lockIn(held), lockIn(copy)));
        } else {
            QFile left(lockIn(copy));
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.write("2147483000\n");
        }
        QProfileLock start;
        EXPECT_TRUE(start.take({ copy }));
        EXPECT_TRUE(start.lockFiles().contains(lockIn(copy)));
    }
}

// A folder nobody may write to (root included) cannot hold a lock file; the second lock, keyed by
// the folder's path, still refuses a second start there, and the text names that lock.
TEST(ProfileLock, AReadOnlyFolderIsGuardedByTheRuntimeLock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SmallVolume volume(dir.filePath("profile"), "size=64k");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    ASSERT_TRUE(volume.makeReadOnly());
    QProfileLock first;
    ASSERT_TRUE(first.take({ volume.path() }));
    const QString runtime = QProfileLock::guardName(volume.path());
    ASSERT_FALSE(runtime.isEmpty());
    EXPECT_EQ(first.lockFiles(), QStringList { runtime });
    EXPECT_TRUE(first.unguarded().isEmpty());

    QProfileLock second;
    QProfileLock::Holder holder;
    EXPECT_FALSE(second.take({ volume.path() }, &holder));
    EXPECT_EQ(holder.lockFile, runtime);
    EXPECT_EQ(holder.pid, qint64(::getpid()));
    const QString text = QProfileLock::inUseText(holder);
    EXPECT_TRUE(
        text.contains(QStringLiteral("\"%1\" is in use by process %2").arg(volume.path()).arg(::getpid())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(runtime)) << text.toStdString();
    first.release();
    EXPECT_TRUE(second.take({ volume.path() }));
}

// The environment an ssh, su or cron start sees (another runtime folder, none and another TMPDIR)
// does not move the second lock: a read-only profile still starts once.
TEST(ProfileLock, AnotherEnvironmentMeetsTheSameGuard)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SmallVolume volume(dir.filePath("profile"), "size=64k");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    ASSERT_TRUE(volume.makeReadOnly());
    const QByteArray runtimeWas = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpWas = qgetenv("TMPDIR");
    QDir(dir.path()).mkpath("run-a");
    QDir(dir.path()).mkpath("run-b");
    QDir(dir.path()).mkpath("tmp");
    QFile::setPermissions(
        dir.filePath("run-a"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(
        dir.filePath("run-b"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("run-a")));
    QProfileLock first;
    ASSERT_TRUE(first.take({ volume.path() }));
    EXPECT_TRUE(first.unguarded().isEmpty());
    const struct
    {
        const char* name;
        QByteArray runtime; // empty: unset
        QByteArray tmp;
    } starts[] = {
        { "another runtime folder", QFile::encodeName(dir.filePath("run-b")), tmpWas },
        { "no runtime folder, another TMPDIR", QByteArray(), QFile::encodeName(dir.filePath("tmp")) },
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        if (start.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", start.runtime);
        qputenv("TMPDIR", start.tmp);
        QProfileLock second;
        QProfileLock::Holder holder;
        EXPECT_FALSE(second.take({ volume.path() }, &holder));
        EXPECT_EQ(holder.pid, qint64(::getpid()));
    }
    if (runtimeWas.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimeWas);
    if (tmpWas.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpWas);
}

// A process the holder started (a player, a helper) inherits no lock: once the holder lets go, the
// folder is free although that process still runs.
TEST(ProfileLock, ReleasedLocksAreFreeThoughAChildRunsOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("profile");
    auto holder = std::make_unique<QProfileLock>();
    ASSERT_TRUE(holder->take({ folder }));
    const QStringList files = holder->lockFiles();
    ASSERT_EQ(files.size(), 2);
    QProcess child;
    child.start("cat", QStringList());
    ASSERT_TRUE(child.waitForStarted());
    holder.reset();
    for (const QString& file : files)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    QProfileLock next;
    EXPECT_TRUE(next.take({ folder }));
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished());
}

} // namespace
