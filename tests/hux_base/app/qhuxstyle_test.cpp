#include "guitestkit.h"
#include "app/qhuxstyle.h"
#include "services/settings/qsettingslocal.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString storedStyle(const GuiTestHome& home)
{
    return QSettings(home.iniFile(), QSettings::IniFormat).value("styleSettings/styleSheet").toString();
}

QColor centreOf(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class StyleTest : public ::testing::Test
{
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }
    QTemporaryDir program;
    GuiTestHome home;
    QString styles() const { return program.path() + "/styles"; }
};

TEST_F(StyleTest, WithoutTheProgramsStyleFileDefaultIsAppliedAndStored)
{
    QHuxStyle style(static_cast<QApplication*>(qApp), program.path());
    EXPECT_EQ(style.styleNames().size(), 2);
    style.restoreStyle();
    EXPECT_EQ(style.currentStyle(), "default");
    EXPECT_EQ(storedStyle(home), "default");
    EXPECT_FALSE(style.isBuiltInStyle());
    EXPECT_FALSE(QHuxStyle::isDarkStyle());
    QSignalSpy changed(&style, &QHuxStyle::styleChanged);
    EXPECT_FALSE(style.setAppStyle("hux"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(style.currentStyle(), "default");
    EXPECT_TRUE(style.setAppStyle("oem"));
    EXPECT_TRUE(QHuxStyle::isDarkStyle());
    EXPECT_TRUE(style.isBuiltInStyle());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "oem");
    EXPECT_EQ(storedStyle(home), "oem");
}

TEST_F(StyleTest, TheStoredChoiceIsRestored)
{
    QDir().mkpath(styles());
    writeFile(styles() + "/win_style.qss", "QWidget { background-color: #ffffff; }");
    writeFile(styles() + "/hux_style.qss", "QWidget { background-color: #000000; }");
    {
        QSettingsLocal settings("styleSettings");
        settings.setValue("styleSheet", "win");
    }
    QHuxStyle style(static_cast<QApplication*>(qApp), program.path());
    style.restoreStyle();
    EXPECT_EQ(style.currentStyle(), "win");
    EXPECT_EQ(qApp->styleSheet(), "QWidget { background-color: #ffffff; }");
}

TEST_F(StyleTest, ARenameReplacedStyleFileRecoloursAGrabbedWidget)
{
    QDir().mkpath(styles());
    writeFile(styles() + "/hux_style.qss", "QWidget { background-color: #ff0000; }");
    QHuxStyle style(static_cast<QApplication*>(qApp), program.path());
    style.setReloadDelay(0);
    style.restoreStyle();
    ASSERT_EQ(style.currentStyle(), "hux");
    QWidget widget;
    widget.resize(40, 30);
    EXPECT_EQ(centreOf(widget), QColor(255, 0, 0));

    // An editor writes a new file beside the old one and renames it over it.
    QSignalSpy changed(&style, &QHuxStyle::styleChanged);
    writeFile(styles() + "/hux_style.qss.new", "QWidget { background-color: #0000ff; }");
    ASSERT_EQ(::rename(QFile::encodeName(styles() + "/hux_style.qss.new").constData(),
                  QFile::encodeName(styles() + "/hux_style.qss").constData()),
        0);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(centreOf(widget), QColor(0, 0, 255));

    // Still watched after the replacement.
    changed.clear();
    writeFile(styles() + "/hux_style.qss.new", "QWidget { background-color: #00ff00; }");
    ASSERT_EQ(::rename(QFile::encodeName(styles() + "/hux_style.qss.new").constData(),
                  QFile::encodeName(styles() + "/hux_style.qss").constData()),
        0);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(centreOf(widget), QColor(0, 255, 0));
}

TEST_F(StyleTest, ReloadWhileAnotherStyleIsInUseOnlyReloadsTheTable)
{
    QDir().mkpath(styles());
    writeFile(styles() + "/hux_style.qss", "QWidget { background-color: #ff0000; }");
    QHuxStyle style(static_cast<QApplication*>(qApp), program.path());
    ASSERT_TRUE(style.setAppStyle("oem"));
    const QString oem = qApp->styleSheet();
    writeFile(styles() + "/hux_style.qss", "QWidget { background-color: #00ff00; }");
    style.updateStyle();
    EXPECT_EQ(qApp->styleSheet(), oem);
    ASSERT_TRUE(style.setAppStyle("hux"));
    EXPECT_EQ(qApp->styleSheet(), "QWidget { background-color: #00ff00; }");
}

} // namespace
