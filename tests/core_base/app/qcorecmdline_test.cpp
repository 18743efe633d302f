#include "app/qcorecmdline.h"

#include "interfaces/iftask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

struct ArgumentCase
{
    const char* what;
    QStringList arguments; // after the program itself
    QList<QPair<QString, QString>> expected;
    QStringList absent;
};

QCoreCmdLine readArguments(const QStringList& arguments, const QString& folder = QString())
{
    QCoreCmdLine cmdLine(folder, QStringList { QStringLiteral("/opt/hux/hux") } + arguments);
    cmdLine.read();
    return cmdLine;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(QCoreCmdLine, ArgumentsBindValuesToTheOptionBeforeThem)
{
    const QList<ArgumentCase> cases = {
        { "a plain pair", { "-log_path", "/var/log/hux" }, { { "log_path", "/var/log/hux" } }, {} },
        { "the last of a repeated option wins", { "-log_size", "10", "-log_size", "20" },
            { { "log_size", "20" } }, {} },
        { "an option name right after another leaves the first empty", { "-opengl", "-log_size", "7" },
            { { "opengl", "" }, { "log_size", "7" } }, {} },
        { "a negative whole number is a value", { "-offset", "-15" }, { { "offset", "-15" } }, { "15" } },
        { "a negative non-integer is an option name", { "-offset", "-1.5" },
            { { "offset", "" }, { "1.5", "" } }, {} },
        { "a trailing option name reads empty", { "-log_size", "3", "-debug" },
            { { "log_size", "3" }, { "debug", "" } }, {} },
        { "a value before any option is bound to nothing", { "stray", "-a", "1", "loose" }, { { "a", "1" } },
            { "stray", "loose", "" } },
        { "the program itself is not an argument", {}, {}, { "/opt/hux/hux", "opt/hux/hux" } },
        { "keys are case-sensitive", { "-Key", "x" }, { { "Key", "x" } }, { "key" } },
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QCoreCmdLine cmdLine = readArguments(c.arguments);
        for (const auto& pair : c.expected) {
            EXPECT_TRUE(cmdLine.contains(pair.first)) << qPrintable(pair.first);
            EXPECT_EQ(cmdLine.value(pair.first, QStringLiteral("default")).toString(), pair.second)
                << qPrintable(pair.first);
        }
        for (const QString& key : c.absent) {
            EXPECT_FALSE(cmdLine.contains(key)) << qPrintable(key);
            EXPECT_EQ(cmdLine.value(key, 42).toInt(), 42) << qPrintable(key);
        }
    }
}

TEST(QCoreCmdLine, OptionGivenByNameOnlyIsAFalseBoolean)
{
    const QCoreCmdLine cmdLine = readArguments({ "-systemWatchdog.restartIfThreadHung" });
    EXPECT_TRUE(cmdLine.contains(QStringLiteral("systemWatchdog.restartIfThreadHung")));
    EXPECT_FALSE(cmdLine.value(QStringLiteral("systemWatchdog.restartIfThreadHung"), true).toBool());
}

TEST(QCoreCmdLine, NonNumberReadsAsZeroThroughTheConversion)
{
    const QCoreCmdLine cmdLine = readArguments({ "-threadPoolThreads", "many" });
    EXPECT_EQ(cmdLine.value(QStringLiteral("threadPoolThreads"), 16).toInt(), 0);
}

TEST(QCoreCmdLine, CoreIniGroupIsReadAndArgumentsWin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("core.ini")),
        "[CORE]\n"
        "log_size=1000\n"
        "threadPoolThreads=4\n"
        "systemWatchdog.restartIfThreadHung=true\n"
        "[OTHER]\n"
        "opengl=angle\n");

    const QCoreCmdLine fileOnly = readArguments({}, dir.path());
    EXPECT_EQ(fileOnly.value(QStringLiteral("log_size")).toInt(), 1000);
    EXPECT_EQ(fileOnly.value(QStringLiteral("threadPoolThreads")).toInt(), 4);
    EXPECT_TRUE(fileOnly.value(QStringLiteral("systemWatchdog.restartIfThreadHung")).toBool());
    EXPECT_FALSE(fileOnly.contains(QStringLiteral("opengl"))) << "another group's key";

    const QCoreCmdLine both = readArguments({ "-log_size", "5", "-opengl", "desktop" }, dir.path());
    EXPECT_EQ(both.value(QStringLiteral("log_size")).toInt(), 5);
    EXPECT_EQ(both.value(QStringLiteral("threadPoolThreads")).toInt(), 4);
    EXPECT_EQ(both.value(QStringLiteral("opengl")).toString(), QStringLiteral("desktop"));
}

TEST(QCoreCmdLine, WithoutFileOrArgumentsEveryReadIsItsDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QCoreCmdLine cmdLine = readArguments({}, dir.path());
    for (const char* key : { "log_path", "log_size", "settings_path", "threadPoolCpuThreads",
             "threadPoolThreads", "threadPoolExpiryTimeout", "systemWatchdog.threadTimeoutSec" }) {
        EXPECT_FALSE(cmdLine.contains(QLatin1String(key))) << key;
        EXPECT_EQ(cmdLine.value(QLatin1String(key), 77).toInt(), 77) << key;
    }
    EXPECT_FALSE(cmdLine.value(QStringLiteral("anything")).isValid());
}

TEST(QCoreCmdLine, FileWithoutCoreGroupStoresNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("core.ini")), "[GUI]\nlog_size=1\n");
    const QCoreCmdLine cmdLine = readArguments({}, dir.path());
    EXPECT_FALSE(cmdLine.contains(QStringLiteral("log_size")));
}

TEST(QCoreCmdLine, AnswersItsInterfaces)
{
    QCoreCmdLine cmdLine(QString(), {});
    IfCmdLine* asCmdLine = nullptr;
    EXPECT_TRUE(cmdLine.query(&asCmdLine));
    EXPECT_EQ(asCmdLine, &cmdLine);
    IfUnknownInterface* unknown = nullptr;
    EXPECT_TRUE(cmdLine.query(&unknown));
    IfTask* other = nullptr;
    EXPECT_FALSE(cmdLine.query(&other));
    EXPECT_EQ(other, nullptr);
}
