#include "app/qcmdline.h"
#include "app/qhuxstartup.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

struct ArgumentCase
{
    QStringList arguments;
    QString name;
    QVariant expected; // invalid: absent
};

TEST(QCmdLine, ArgumentTable)
{
    const QVariant absent;
    const QList<ArgumentCase> cases {
        { { "-s", "2", "-server" }, "s", QString("2") },
        { { "-s", "2", "-server" }, "server", QString("") },
        { { "-layouts.defaultStream", "-1" }, "layouts.defaultStream", QString("-1") },
        { { "-video.threadPriority", "-1" }, "video.threadPriority", QString("-1") },
        { { "-server", "-hux.emap" }, "server", QString("") },
        { { "-server", "-hux.emap" }, "hux.emap", QString("") },
        { { "-s", "1", "-s", "3" }, "s", QString("3") },
        { { "stray", "-s", "1" }, "stray", absent },
        { { "-a", "x", "y" }, "a", QString("x") },
    };
    for (const ArgumentCase& c : cases) {
        QCmdLine line(QString(), QStringList { "hux" } + c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " / " + c.name.toStdString());
        EXPECT_EQ(line.parameters().contains(c.name), c.expected.isValid());
        EXPECT_EQ(line.value(c.name), c.expected);
    }
    // The program itself is never a parameter, and an empty value converts to false.
    QCmdLine line(QString(), { "-program", "-hux.emap" });
    EXPECT_FALSE(line.parameters().contains("program"));
    EXPECT_FALSE(line.value("hux.emap").toBool());
}

TEST(QCmdLine, AbsentNameGivesTheCallersDefaultUnchanged)
{
    QCmdLine line(QString(), { "hux" });
    EXPECT_EQ(line.value("presets", 10), QVariant(10));
    EXPECT_EQ(line.value("presets", 10).type(), QVariant::Int);
    EXPECT_FALSE(line.value("presets").isValid());
}

TEST(QCmdLine, CommandLineWinsOverTheProgramFoldersHuxIni)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath("hux.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Hux]\ns=2\nrefreshInterval=40\n[Other]\nx=1\n");
    ini.close();
    QCmdLine line(dir.path(), { "hux", "-s", "5" });
    EXPECT_EQ(line.value("s").toString(), "5");
    EXPECT_EQ(line.value("refreshInterval").toInt(), 40);
    EXPECT_FALSE(line.parameters().contains("x"));
}

TEST(QHuxStartup, OpenGlTable)
{
    const QList<QPair<QString, int>> cases {
        { "angle", Qt::AA_UseOpenGLES },
        { "ANGLE", Qt::AA_UseOpenGLES },
        { "software", Qt::AA_UseSoftwareOpenGL },
        { "Software", -1 },
        { "desktop", Qt::AA_UseDesktopOpenGL },
        { "Desktop", -1 },
        { "", -1 },
        { "gles", -1 },
    };
    for (const auto& c : cases) {
        const auto attribute = QHuxStartup::openGlAttribute(c.first);
        EXPECT_EQ(attribute ? int(*attribute) : -1, c.second) << c.first.toStdString();
    }
}

TEST(QHuxStartup, HighDpiComesOnlyFromTheProgramFoldersHuxIni)
{
    QTemporaryDir program;
    QTemporaryDir settings;
    EXPECT_FALSE(QHuxStartup::readHighDpiSetting(program.path()));
    QFile local(settings.filePath("hux.ini"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("[Hux]\nhux.highdpi=true\n");
    local.close();
    EXPECT_FALSE(QHuxStartup::readHighDpiSetting(program.path()));
    EXPECT_TRUE(QHuxStartup::readHighDpiSetting(settings.path()));
    // The folder of the running program comes from /proc/self/exe.
    EXPECT_EQ(QHuxStartup::programFolder(), QCoreApplication::applicationDirPath());
}

} // namespace
