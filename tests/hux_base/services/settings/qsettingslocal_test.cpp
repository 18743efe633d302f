#include "guitestkit.h"
#include "assertcapture.h"
#include "filesizelimit.h"
#include "messagecapture.h"
#include "smallvolume.h"
#include "app/qsettingswrites.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QLockFile>
#include <QtCore/QTemporaryDir>

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

QStringList sections(const QString& file)
{
    QSettings settings(file, QSettings::IniFormat);
    return settings.childGroups();
}

TEST(QSettingsLocal, RemoveGroupTakesTheGroupAndItsChildrenOnly)
{
    GuiTestHome home;
    {
        QSettingsLocal layouts("layouts");
        layouts.setValue("a", 1);
        std::unique_ptr<LocalSettingsInterface> child(layouts.subgroup("a"));
        std::unique_ptr<LocalSettingsInterface> grandChild(static_cast<QSettingsLocal*>(child.get())->subgroup("b"));
        grandChild->setValue("x", 2);
        QSettingsLocal backup("layoutsBackup");
        backup.setValue("keep", 3);
        QSettingsLocal other("layouts2");
        other.setValue("keep", 4);
    }
    EXPECT_EQ(sections(home.iniFile()), (QStringList { "layouts", "layouts.a.b", "layouts2", "layoutsBackup" }));
    {
        QSettingsLocal layouts("layouts");
        layouts.removeGroup(QString());
    }
    EXPECT_EQ(sections(home.iniFile()), (QStringList { "layouts2", "layoutsBackup" }));

    // A named child: only that branch.
    {
        QSettingsLocal toolbox("Toolbox");
        toolbox.setValue("v", 1);
        std::unique_ptr<LocalSettingsInterface> columns(toolbox.subgroup("columns"));
        columns->setValue("w", 5);
        std::unique_ptr<LocalSettingsInterface> rows(toolbox.subgroup("rows"));
        rows->setValue("h", 6);
    }
    {
        QSettingsLocal toolbox("Toolbox");
        toolbox.removeGroup("columns");
        EXPECT_EQ(toolbox.value("v").toInt(), 1);
    }
    EXPECT_TRUE(sections(home.iniFile()).contains("Toolbox.rows"));
    EXPECT_FALSE(sections(home.iniFile()).contains("Toolbox.columns"));
}

TEST(QSettingsLocal, ValuesHoldNestedKeysAndTheFileStaysPrivate)
{
    GuiTestHome home;
    {
        QSettingsLocal windows("startupWindows");
        windows.setValues({ { "count", 2 }, { "window0/title", "Main" } });
        const auto values = windows.values();
        EXPECT_EQ(values.value("count").toInt(), 2);
        EXPECT_EQ(values.value("window0/title").toString(), "Main");
        EXPECT_EQ(windows.value("missing", 7).toInt(), 7);
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(home.iniFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QSettingsLocal::fileName(), home.iniFile());
}

// A write that fails (the disk full) is told once, naming the file, and the file stays as it was;
// a write that succeeds again lets the next failure be told.
TEST(QSettingsLocal, AFailedWriteLogsOneWarningNamingTheFile)
{
    GuiTestHome home;
    {
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("currView", "layout.one");
    }
    // A file-size limit is no cause the program can name.
    const QString line
        = QStringLiteral("Settings not written: \"%1\" cannot be saved: writing it failed").arg(home.iniFile());
    const QString big(4096, QLatin1Char('x'));
    QtMessageCapture messages;
    {
        FileSizeLimit full(1);
        ASSERT_TRUE(full.ok());
        for (const char* key : { "currView", "other" }) {
            QSettingsLocal window("windowslocal.window.n0");
            window.setValue(key, big);
        }
    }
    EXPECT_EQ(messages.texts(), QStringList { line });
    {
        // The file on the disk (Qt's readers would share the unwritten values held in memory).
        QFile file(home.iniFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains("currView=layout.one")) << bytes.toStdString();
    }
    {
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("currView", "layout.two");
    }
    EXPECT_EQ(messages.texts(), QStringList { line });
    {
        FileSizeLimit full(1);
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("third", big);
    }
    EXPECT_EQ(messages.texts(), (QStringList { line, line }));
}

// The operator is told why settings cannot be saved, once a cause while files keep failing: a
// folder nobody may write to (said when the file is set, before a change is lost) and a full disk.
// The log names the file and the cause; the file on the full disk keeps what it held.
TEST(QSettingsLocal, EachCauseOfAFailedWriteIsToldOnceWithItsReason)
{
    GuiTestHome home;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The report is the process's: files an earlier test left failing (their homes gone) are written
    // again, so that the notice installed here hears only this test's causes.
    for (const QString& file : QSettingsWrites::failingFiles())
        QSettingsWrites::syncFile(file);
    ASSERT_EQ(QSettingsWrites::failingFiles(), QStringList());
    QStringList told;
    QSettingsLocal::setFailureNotice([&told](const QString& text) { told << text; });
    auto readOnly = std::make_unique<SmallVolume>(dir.filePath("ro"), "size=64k");
    SmallVolume full(dir.filePath("full"), "size=1m");
    ASSERT_TRUE(readOnly->mounted() && full.mounted()) << "the tests run as root";
    ASSERT_TRUE(readOnly->makeReadOnly());
    const QString roFile = readOnly->filePath("hux.ini");
    const QString fullFile = full.filePath("hux.ini");
    const QString roWhy = "its folder is read-only (" + QString::fromLocal8Bit(strerror(EROFS)) + ")";
    const auto notice = [](const QString& file, const QString& why) {
        return "The settings cannot be saved: \"" + file + "\": " + why
            + ". What is changed now is lost when the program ends.";
    };
    QtMessageCapture messages;
    QSettingsLocal::setDirectory(readOnly->path());
    EXPECT_EQ(told, QStringList { notice(roFile, roWhy) });
    {
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("currView", "layout.one");
    }
    EXPECT_EQ(told.size(), 1) << "one cause, told once";
    EXPECT_EQ(messages.texts(), QStringList { "Settings not written: \"" + roFile + "\" cannot be saved: " + roWhy });

    QSettingsLocal::setDirectory(full.path());
    {
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("currView", "layout.one");
    }
    ASSERT_GT(full.fill(), 0);
    for (int i = 0; i < 2; ++i) {
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("big", QString(16384, QLatin1Char('x')));
    }
    EXPECT_EQ(told, (QStringList { notice(roFile, roWhy), notice(fullFile, "its disk is full") }));
    EXPECT_EQ(messages.texts().mid(1),
        QStringList { "Settings not written: \"" + fullFile + "\" cannot be saved: its disk is full" });
    QFile kept(fullFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("currView=layout.one"));

    // Once every file is written again, a cause that comes back is told again.
    QFile::remove(full.filePath(".filler"));
    readOnly.reset();
    for (const QString& folder : { dir.filePath("ro"), full.path() }) {
        QSettingsLocal::setDirectory(folder);
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("again", 1);
    }
    ASSERT_GT(full.fill(), 0);
    {
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("big", QString(16384, QLatin1Char('y')));
    }
    EXPECT_EQ(told.size(), 3);
    EXPECT_EQ(told.value(2), notice(fullFile, "its disk is full"));
    QFile::remove(full.filePath(".filler"));
    {
        QSettingsLocal window("windowslocal.window.n0");
        window.setValue("last", 1);
    }
    QSettingsLocal::setFailureNotice({});
}

TEST(QSettingsManager, NamesAreCheckedAndConnectionsRecorded)
{
    GuiTestHome home;
    QAssertCapture asserts;
    QSettingsManager manager;
    manager.init(home.settingsPath());
    std::unique_ptr<LocalSettingsInterface> good(manager.localSettings("loginInfo"));
    EXPECT_EQ(asserts.count(), 0);
    std::unique_ptr<LocalSettingsInterface> odd(manager.localSettings("1bad"));
    EXPECT_NE(odd, nullptr);
    EXPECT_EQ(asserts.count(), 1);
    for (const char* name : { "a", "{x}", "group-1_b", "Zz9" })
        EXPECT_TRUE(QSettingsManager::isNameValid(name)) << name;
    for (const char* name : { "", "1a", "a.b", "a b", "_a", "-a" })
        EXPECT_FALSE(QSettingsManager::isNameValid(name)) << name;

    manager.connect("default");
    EXPECT_TRUE(manager.isConnected());
    EXPECT_EQ(manager.connectedId(), "default");
    manager.disconnect();
    EXPECT_FALSE(manager.isConnected());
    manager.connect("../x");
    EXPECT_FALSE(manager.isConnected());
}

TEST(QSettingsManager, InitDeletesOnlyStaleLockFiles)
{
    GuiTestHome home;
    QDir().mkpath(home.settingsPath() + "/sub");
    // A lock of an ended process, and one of this running process (a second instance).
    QProcess ended;
    ended.start("/bin/true", QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // What QLockFile writes after the pid (application name, host), taken from a real lock.
    QByteArray tail;
    {
        QLockFile probe(home.path() + "/probe.lock");
        ASSERT_TRUE(probe.tryLock(0));
        QFile f(home.path() + "/probe.lock");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        tail = text.mid(text.indexOf('\n'));
    }
    const QByteArray stale = QByteArray::number(endedPid) + tail;
    const QByteArray live = QByteArray::number(QCoreApplication::applicationPid()) + tail;
    const QList<QPair<QString, QByteArray>> files { { "hux.ini.lock", stale }, { "sub/x.lock", stale },
        { "live.ini.lock", live }, { "keep.ini", "" } };
    for (const auto& entry : files) {
        QFile f(home.settingsPath() + "/" + entry.first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(entry.second);
    }
    QSettingsManager manager;
    manager.init(home.settingsPath());
    EXPECT_FALSE(QFileInfo::exists(home.settingsPath() + "/hux.ini.lock"));
    EXPECT_FALSE(QFileInfo::exists(home.settingsPath() + "/sub/x.lock"));
    EXPECT_TRUE(QFileInfo::exists(home.settingsPath() + "/live.ini.lock"));
    EXPECT_TRUE(QFileInfo::exists(home.settingsPath() + "/keep.ini"));
}

} // namespace
