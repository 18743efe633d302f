// A second start of the real program on a profile in use: it says so (its error output and a box on
// its screen), ends with its own exit code and leaves the first's files as they were, while the first
// runs on. A profile whose holder was killed is taken by the next start. Every name of a profile in
// use meets its lock (the default profile's engine folder, its GUI folder, a read-only folder), and
// a copy of a profile in use is a profile of its own.

#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"
#include "smallvolume.h"

#include <QtCore/QDirIterator>

#include <functional>

using huxdesktop::xdotool;

namespace profilelockroad {

// Every file below the folder with its size and modification time.
QStringList filesOf(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QStringLiteral("%1 %2 %3")
                   .arg(it.filePath())
                   .arg(it.fileInfo().size())
                   .arg(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// The files once they have stayed the same for a second (the first writes its start's settings just
// after its load), within a bound.
QStringList settledFilesOf(const QString& folder)
{
    QStringList last = filesOf(folder);
    QDeadlineTimer bound = hux_test::scaledDeadline(30000);
    while (!bound.hasExpired()) {
        QThread::msleep(1000);
        const QStringList now = filesOf(folder);
        if (now == last)
            break;
        last = now;
    }
    return last;
}

TEST(HuxProfileLockRoad, ASecondStartOnAProfileInUseSaysSoEndsWithItsCodeAndTouchesNothing)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool is needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun first(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(first.start({ "-s", "1" }));
    ASSERT_TRUE(first.waitFor("> load", 60000)) << first.runTexts().join('\n').toStdString();
    const int loads = first.texts().filter(QStringLiteral("> load")).size();

    // The kit writes its profile before a start: the first's files are those after that.
    HuxRun second(QStringLiteral(HUX_BINARY), folder.path());
    const QStringList settings = settledFilesOf(first.settingsPath());
    ASSERT_FALSE(settings.isEmpty());
    ASSERT_TRUE(second.start({ "-s", "1" }));
    ASSERT_TRUE(huxdesktop::waitForWindow(second.display(), "Hux", 30000)) << "no box on the second's screen";
    EXPECT_EQ(second.process().state(), QProcess::Running) << "the box waits for its answer";
    ASSERT_TRUE(xdotool(second.display(), { "search", "--name", "^Hux$", "windowfocus", "--sync" }));
    ASSERT_TRUE(xdotool(second.display(), { "key", "Return" }));
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 4);
    const QString said = QString::fromLocal8Bit(second.process().readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("is in use by process %1").arg(first.process().processId())))
        << said.toStdString();
    EXPECT_EQ(filesOf(first.settingsPath()).join('\n').toStdString(), settings.join('\n').toStdString())
        << "the first's settings are as they were";
    EXPECT_EQ(first.texts().filter(QStringLiteral("> load")).size(), loads) << "no second run in the log";
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // SIGTERM closes the box as it closes hux.
    HuxRun third(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(third.start({ "-s", "1" }));
    ASSERT_TRUE(huxdesktop::waitForWindow(third.display(), "Hux", 30000));
    third.signal(SIGTERM);
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(third.process().exitCode(), 4);

    // The first killed: its lock is left behind with no process, and the next start takes it.
    first.signal(SIGKILL);
    ASSERT_TRUE(first.finish());
    HuxRun again(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(again.start({ "-s", "1" }));
    ASSERT_TRUE(again.waitFor("> load", 60000)) << again.runTexts().join('\n').toStdString();
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0);
}

// "--help" says which folder "-settings_path" takes, before any display or profile is touched.
TEST(HuxProfileLockRoad, HelpSaysWhichFolderTheSettingsPathTakes)
{
    QProcess hux;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    hux.setProcessEnvironment(env);
    hux.start(QStringLiteral(HUX_BINARY), { "--help" });
    ASSERT_TRUE(hux.waitForFinished(hux_test::scaledMsec(30000)));
    EXPECT_EQ(hux.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(hux.readAllStandardOutput());
    for (const char* part : { "-settings_path DIR", "both in DIR itself", "~/.config/hux/gui", "exit code 4" })
        EXPECT_TRUE(said.contains(QLatin1String(part))) << part << "\n" << said.toStdString();
}

// What a second start on the same HOME meets, by the way it names the profile the first holds.
struct Row
{
    const char* name;
    bool defaultProfile; // the first runs on its HOME's default profile
    bool readOnly; // the first's settings folder is a volume nobody may write to
    bool copy; // the second starts on a copy of the first's settings folder, made while it runs
    std::function<QStringList(const HuxRun& first)> arguments;
    // The lock the refusal names; empty: the second start runs.
    std::function<QString(const HuxRun& first)> held;
};

TEST(HuxProfileLockRoad, EveryNameOfAProfileInUseMeetsItsLockAndACopyIsAProfileOfItsOwn)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    const Row rows[] = {
        { "the default profile's GUI folder named", true, false, false,
            [](const HuxRun& first) { return QStringList { "-settings_path", first.defaultProfile() + "/gui" }; },
            [](const HuxRun& first) { return first.defaultProfile() + "/gui/hux.lock"; } },
        { "the default profile's folder named", true, false, false,
            [](const HuxRun& first) { return QStringList { "-settings_path", first.defaultProfile() }; },
            [](const HuxRun& first) { return first.defaultProfile() + "/hux.lock"; } },
        { "a read-only profile folder", false, true, false, [](const HuxRun&) { return QStringList(); },
            [](const HuxRun&) { return QStringLiteral("@hux-profile-"); } },
        { "a copy of a profile in use", false, false, true, [](const HuxRun&) { return QStringList(); },
            [](const HuxRun&) { return QString(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        std::unique_ptr<SmallVolume> volume;
        if (row.readOnly) {
            volume = std::make_unique<SmallVolume>(folder.path() + "/settings", "size=1m");
            ASSERT_TRUE(volume->mounted()) << "the roads run as root";
        }
        HuxRun first(QStringLiteral(HUX_BINARY), folder.path());
        if (row.defaultProfile)
            first.useDefaultProfile();
        if (volume)
            ASSERT_TRUE(volume->makeReadOnly());
        ASSERT_TRUE(first.start({ "-s", "1" }));
        ASSERT_TRUE(first.waitFor("> load", 60000)) << first.runTexts().join('\n').toStdString();
        const QString firstFolder = row.defaultProfile ? first.defaultProfile() : first.settingsPath();
        const QStringList files = settledFilesOf(firstFolder);

        QTemporaryDir copyFolder;
        if (row.copy) {
            ASSERT_EQ(QProcess::execute("cp", { "-a", first.settingsPath(), copyFolder.path() + "/settings" }), 0);
            ASSERT_TRUE(QFileInfo::exists(copyFolder.path() + "/settings/hux.lock")) << "the copy holds the lock file";
        }
        HuxRun second(QStringLiteral(HUX_BINARY), row.copy ? copyFolder.path() : folder.path());
        ASSERT_TRUE(second.start(row.arguments(first) + QStringList { "-s", "1" }));
        const QString held = row.held(first);
        if (held.isEmpty()) {
            EXPECT_TRUE(second.waitFor("> load", 60000)) << second.runTexts().join('\n').toStdString();
            second.signal(SIGTERM);
            ASSERT_TRUE(second.finish());
            EXPECT_EQ(second.process().exitCode(), 0);
        } else {
            ASSERT_TRUE(huxdesktop::waitForWindow(second.display(), "Hux", 30000)) << "no box on the second's screen";
            if (row.defaultProfile && !row.readOnly && held.endsWith("/gui/hux.lock")) {
                // The box wears the program's dark style, not Qt's light one.
                huxdesktop::WindowManagerProcess openbox(second.display());
                ASSERT_TRUE(openbox.waitReady()) << openbox.report();
                QImage shot;
                QDeadlineTimer bound = hux_test::scaledDeadline(10000);
                int dark = 0;
                while (!bound.hasExpired() && dark < 4000) {
                    shot = huxcolourdesk::hand::screenshotOf(openbox);
                    dark = 0;
                    for (int y = 0; y < shot.height(); y += 2)
                        for (int x = 0; x < shot.width(); x += 2)
                            dark += qGray(shot.pixel(x, y)) < 80 && qGray(shot.pixel(x, y)) > 20 ? 1 : 0;
                    QThread::msleep(200);
                }
                EXPECT_GE(dark, 4000) << "the box is not drawn in the dark style";
            }
            second.signal(SIGTERM);
            ASSERT_TRUE(second.finish());
            EXPECT_EQ(second.process().exitCode(), 4);
            const QString said = QString::fromLocal8Bit(second.process().readAllStandardError());
            EXPECT_TRUE(said.contains(QStringLiteral("is in use by process %1").arg(first.process().processId())))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("it holds the lock \"")) && said.contains(held))
                << said.toStdString();
            EXPECT_EQ(filesOf(firstFolder).join('\n').toStdString(), files.join('\n').toStdString())
                << "the first's files are as they were";
        }
        EXPECT_EQ(first.process().state(), QProcess::Running);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
        EXPECT_EQ(first.process().exitCode(), 0);
    }
}

} // namespace profilelockroad
