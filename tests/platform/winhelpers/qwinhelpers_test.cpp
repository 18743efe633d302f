#include "requiretool.h"
#include "qsoundplayer.h"
#include "qsystempower.h"
#include "qwinhelpers.h"
#include "winhelperstestsupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

struct FakePower : QSystemPower
{
    bool powerOff(bool reboot) override
    {
        calls.append(reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff"));
        return true;
    }
    bool terminateSession() override
    {
        calls.append(QStringLiteral("logoff"));
        return true;
    }
    QStringList calls;
};

struct FakeSoundPlayer : QSoundPlayer
{
    bool play(const QString& path) override
    {
        played.append(path);
        return result;
    }
    QStringList played;
    bool result = true;
};

class QWinHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QWinHelpers::setRegistryFile(registry());
        QWinHelpers::setSystemPower(m_power);
        QWinHelpers::setSoundPlayer(m_player);
    }
    void TearDown() override
    {
        QWinHelpers::setRegistryFile(QString());
        QWinHelpers::setSystemPower(nullptr);
        QWinHelpers::setSoundPlayer(nullptr);
        QWinHelpers::setShutdownAllowed(false);
        QWinHelpers::setElevationProgram(QString());
        QWinHelpers::setPlayerProgram(QString());
    }

    QString registry() const { return m_dir.filePath(QStringLiteral("registry.ini")); }
    QString output(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::shared_ptr<FakePower> m_power = std::make_shared<FakePower>();
    std::shared_ptr<FakeSoundPlayer> m_player = std::make_shared<FakeSoundPlayer>();
};

} // namespace

// Each argument reaches the program as one argument, unchanged: nothing is joined, quoted or
// interpreted by a shell.
TEST_F(QWinHelpersTest, ShellExecutePassesArgumentsUnjoined)
{
    struct Case
    {
        QStringList arguments;
        QStringList expected;
    };
    const Case cases[] = {
        { {}, { "0" } },
        { { "-a", "b c" }, { "2", "[-a]", "[b c]" } },
        { { "$(touch pwned)", "; echo x", "*", "" }, { "4", "[$(touch pwned)]", "[; echo x]", "[*]", "[]" } },
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString record = output(QStringLiteral("plain%1.txt").arg(n));
        const QString program = writeRecorder(m_dir, QStringLiteral("prog%1.sh").arg(n++), record);
        ASSERT_TRUE(QWinHelpers::shellExecute(program, c.arguments, false));
        EXPECT_EQ(waitForRecord(record), c.expected) << c.arguments.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(QWinHelpersTest, ElevatedStartGoesThroughTheElevationProgramWithAnAbsolutePath)
{
    const QString record = output(QStringLiteral("elevated.txt"));
    QWinHelpers::setElevationProgram(writeRecorder(m_dir, QStringLiteral("fakepkexec"), record));
    const QString program
        = writeRecorder(m_dir, QStringLiteral("target.sh"), output(QStringLiteral("t.txt")));

    const QString relative = QDir::current().relativeFilePath(program);
    ASSERT_TRUE(QWinHelpers::shellExecute(relative, { QStringLiteral("-a"), QStringLiteral("b c") }, true));
    EXPECT_EQ(waitForRecord(record),
        QStringList({ QStringLiteral("3"), QLatin1Char('[') + program + QLatin1Char(']'),
            QStringLiteral("[-a]"), QStringLiteral("[b c]") }));
}

TEST_F(QWinHelpersTest, ShellExecuteFailures)
{
    const QString program = writeRecorder(m_dir, QStringLiteral("p.sh"), output(QStringLiteral("p.txt")));
    EXPECT_FALSE(QWinHelpers::shellExecute(QString(), {}, false));
    EXPECT_FALSE(QWinHelpers::shellExecute(QString(), {}, true));
    EXPECT_FALSE(QWinHelpers::shellExecute(output(QStringLiteral("missing")), {}, false));

    const QString record = output(QStringLiteral("elevated.txt"));
    QWinHelpers::setElevationProgram(writeRecorder(m_dir, QStringLiteral("fakepkexec"), record));
    EXPECT_FALSE(QWinHelpers::shellExecute(QStringLiteral("no-such-program-anywhere"), {}, true));
    EXPECT_FALSE(QWinHelpers::shellExecute(output(QStringLiteral("missing")), {}, true));
    QWinHelpers::setElevationProgram(output(QStringLiteral("no-pkexec-here")));
    EXPECT_FALSE(QWinHelpers::shellExecute(program, {}, true));
    EXPECT_FALSE(QFile::exists(record));
}

// The hook takes every start as it was asked, elevated or not, and nothing is started meanwhile.
TEST_F(QWinHelpersTest, ShellExecutorHookTakesTheStarts)
{
    struct Call
    {
        QString program;
        QStringList arguments;
        bool elevated;
    };
    QList<Call> calls;
    QWinHelpers::setShellExecutor([&calls](const QString& p, const QStringList& a, bool e) {
        calls.append({ p, a, e });
        return e;
    });
    const QString marker = output(QStringLiteral("started"));
    EXPECT_FALSE(QWinHelpers::shellExecute(QStringLiteral("/usr/bin/touch"), { marker }, false));
    EXPECT_TRUE(QWinHelpers::shellExecute(QStringLiteral("net.exe"), { "stop", "LPR service" }, true));
    EXPECT_FALSE(QWinHelpers::shellExecute(QString(), {}, true)) << "an empty program never reaches it";
    QWinHelpers::setShellExecutor({});
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].program, QStringLiteral("/usr/bin/touch"));
    EXPECT_EQ(calls[0].arguments, QStringList { marker });
    EXPECT_FALSE(calls[0].elevated);
    EXPECT_EQ(calls[1].arguments, (QStringList { "stop", "LPR service" }));
    EXPECT_TRUE(calls[1].elevated);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// The configured folder when it exists; otherwise none (this machine has no "C:/Program Files").
TEST_F(QWinHelpersTest, NumberOkFolderIsAnExistingFolder)
{
    EXPECT_TRUE(QWinHelpers::numberOkFolder().isEmpty());
    const QString folder = output(QStringLiteral("NumberOk3"));
    QWinHelpers::setNumberOkFolder(folder);
    EXPECT_TRUE(QWinHelpers::numberOkFolder().isEmpty()) << "not made yet";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(QWinHelpers::numberOkFolder(), QFileInfo(folder).absoluteFilePath());
    QWinHelpers::setNumberOkFolder(output(QStringLiteral("registry.ini")));
    QFile(registry()).open(QIODevice::WriteOnly);
    EXPECT_TRUE(QWinHelpers::numberOkFolder().isEmpty()) << "a file is no folder";
    QWinHelpers::setNumberOkFolder(QString());
    EXPECT_TRUE(QWinHelpers::numberOkFolder().isEmpty());
}

TEST_F(QWinHelpersTest, StartPlayer)
{
    EXPECT_EQ(QWinHelpers::playerProgram(),
        QCoreApplication::applicationDirPath() + QStringLiteral("/revuon"));

    const QString record = output(QStringLiteral("player.txt"));
    QWinHelpers::setPlayerProgram(writeRecorder(m_dir, QStringLiteral("revuon"), record));
    const QString folder = m_dir.filePath(QStringLiteral("backup 2024/-play"));
    ASSERT_TRUE(QWinHelpers::startPlayer(folder));
    EXPECT_EQ(waitForRecord(record),
        QStringList({ QStringLiteral("3"), QStringLiteral("[-path]"),
            QLatin1Char('[') + folder + QLatin1Char(']'), QStringLiteral("[-play]") }));

    EXPECT_FALSE(QWinHelpers::startPlayer(QString()));
    QWinHelpers::setPlayerProgram(output(QStringLiteral("missing-player")));
    EXPECT_FALSE(QWinHelpers::startPlayer(m_dir.path()));
}

TEST_F(QWinHelpersTest, ShutdownAndLogOffNeedTheOption)
{
    QWinHelpers::shutdownSystem(false);
    QWinHelpers::shutdownSystem(true);
    QWinHelpers::logOff();
    EXPECT_TRUE(m_power->calls.isEmpty());

    QWinHelpers::setShutdownAllowed(true);
    QWinHelpers::shutdownSystem(false);
    QWinHelpers::shutdownSystem(true);
    QWinHelpers::logOff();
    EXPECT_EQ(m_power->calls, QStringList({ "poweroff", "reboot", "logoff" }));

    QWinHelpers::setShutdownAllowed(false);
    QWinHelpers::shutdownSystem(false);
    EXPECT_EQ(m_power->calls.size(), 3);
}

TEST_F(QWinHelpersTest, PlaySoundFileChecksTheFileBeforePlaying)
{
    const QString wav = m_dir.filePath(QStringLiteral("alarm.wav"));
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    file.close();

    EXPECT_FALSE(QWinHelpers::playSoundFile(QString()));
    EXPECT_FALSE(QWinHelpers::playSoundFile(m_dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(QWinHelpers::playSoundFile(m_dir.path()));
    EXPECT_TRUE(m_player->played.isEmpty());

    EXPECT_TRUE(QWinHelpers::playSoundFile(wav));
    m_player->result = false;
    EXPECT_FALSE(QWinHelpers::playSoundFile(wav));
    EXPECT_EQ(m_player->played, QStringList({ wav, wav }));
}

// The emulation mode follows the browser's major version; without a version known here, or with
// one that has no mode, nothing is written and the call succeeds.
TEST_F(QWinHelpersTest, BrowserEmulationByTheBrowsersMajorVersion)
{
    EXPECT_TRUE(QWinHelpers::setBrowserEmulation(QStringLiteral("Hux.exe")));
    EXPECT_TRUE(QWinHelpers::setBrowserEmulation(QString()));
    EXPECT_FALSE(QFile::exists(registry()));

    const QString browser = QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Internet Explorer/");
    const QString written = QStringLiteral(
        "HKEY_CURRENT_USER/SOFTWARE/Microsoft/Internet Explorer/Main/FeatureControl/FEATURE_BROWSER_EMULATION/Hux.exe");
    struct Case
    {
        const char* name;
        const char* svcVersion; // null: not there
        const char* version;
        const char* expected; // null: nothing written
    };
    const Case cases[] = {
        { "svcVersion 11", "sz:11.0.9600.19036", "sz:9.11.9600.19036", "dword:00002af9" },
        { "only Version 9", nullptr, "sz:9.0.8112.16421", "dword:0000270f" },
        { "an empty svcVersion", "sz:", "sz:10.0.9200.16384", "dword:00002711" },
        { "major 8", "sz:8.0.7601.17514", nullptr, "dword:000022b8" },
        { "major 7", "sz:7.0.6000.16386", nullptr, nullptr },
        { "major 12", "sz:12.0", nullptr, nullptr },
        { "not a number", "sz:eleven", nullptr, nullptr },
        { "a number instead of a text", "dword:0000000b", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(registry());
        {
            QSettings ini(registry(), QSettings::IniFormat);
            if (c.svcVersion)
                ini.setValue(browser + "svcVersion", QString::fromLatin1(c.svcVersion));
            if (c.version)
                ini.setValue(browser + "Version", QString::fromLatin1(c.version));
        }
        EXPECT_TRUE(QWinHelpers::setBrowserEmulation(QStringLiteral("Hux.exe")));
        QSettings ini(registry(), QSettings::IniFormat);
        EXPECT_EQ(ini.value(written).toString(), c.expected ? QString::fromLatin1(c.expected) : QString());
    }
    // With a mode to write, a program name the registry cannot take fails.
    QFile::remove(registry());
    {
        QSettings ini(registry(), QSettings::IniFormat);
        ini.setValue(browser + "svcVersion", QStringLiteral("sz:11.0"));
    }
    EXPECT_FALSE(QWinHelpers::setBrowserEmulation(QString()));
    EXPECT_FALSE(QWinHelpers::setBrowserEmulation(QStringLiteral("bin/Hux.exe")));
}

TEST_F(QWinHelpersTest, ShellPolicyReadsTheUsersKeyOrTheCurrentUsersKey)
{
    const QString policy = QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Policies/System/Shell");
    {
        QSettings ini(registry(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("HKEY_USERS/S-1-22-1-1000/") + policy, QStringLiteral("sz:user-shell"));
        ini.setValue(QStringLiteral("HKEY_CURRENT_USER/") + policy, QStringLiteral("sz:own-shell"));
        ini.setValue(QStringLiteral("HKEY_USERS/evil/") + policy, QStringLiteral("sz:evil-shell"));
        ini.setValue(QStringLiteral("HKEY_USERS/S-1-2/") + policy, QStringLiteral("dword:00000001"));
    }
    EXPECT_EQ(QWinHelpers::shellPolicy(QStringLiteral("S-1-22-1-1000")), QStringLiteral("user-shell"));
    EXPECT_EQ(QWinHelpers::shellPolicy(QString()), QStringLiteral("own-shell"));
    EXPECT_TRUE(QWinHelpers::shellPolicy(QStringLiteral("S-1-22-1-1001")).isEmpty());
    EXPECT_TRUE(QWinHelpers::shellPolicy(QStringLiteral("S-1-2")).isEmpty());
    // A "SID" that is not one must not steer the lookup into another key.
    for (const char* sid : { "evil", "S-1-22-1-1000\\..\\evil", "S-1-22/1", "S-1-", "S-1-22-1-1000 " })
        EXPECT_TRUE(QWinHelpers::shellPolicy(QString::fromLatin1(sid)).isEmpty()) << sid;
}

TEST(QWinHelpers, CurrentUser)
{
    const QString sid = QWinHelpers::currentUserSid();
    EXPECT_EQ(sid, QStringLiteral("S-1-22-1-%1").arg(geteuid()));

    QProcess id;
    id.start(QStringLiteral("id"), { QStringLiteral("-un") });
    if (!id.waitForFinished(10000) || id.exitCode() != 0)
        HUX_SKIP_WITHOUT_TOOL() << "no id program";
    EXPECT_EQ(QWinHelpers::currentUserName(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
}

TEST(QWinHelpers, LastErrorText)
{
    errno = 0;
    EXPECT_TRUE(QWinHelpers::lastErrorText().isEmpty());
    errno = ENOENT;
    EXPECT_EQ(QWinHelpers::lastErrorText(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    errno = 123456;
    EXPECT_FALSE(QWinHelpers::lastErrorText().isEmpty());
}
