#include "guitestkit.h"
#include "files/qbuildinfo.h"
#include "app/qdealerdata.h"
#include "app/qhux.h"
#include "app/qhuxfiledialog.h"
#include "windows/qmainapplicationwindow.h"
#include "windows/qwindowlistwidget.h"
#include "windows/qwindowsettingsdialog.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLayout>

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolTip>

namespace {

QVector<QScreenArea> fakeScreens(int n)
{
    QVector<QScreenArea> result;
    for (int i = 0; i < n; ++i) {
        const QRect r(i * 1920, 0, 1920, 1080);
        result.append({ r, r });
    }
    return result;
}

// The list with its two questions answered by the test.
class AnsweredList : public QWindowListWidget
{
public:
    int answer = -1;
    QString asked;
    bool accept = false;
    QString newTitle;

protected:
    int askWindowCount(int value, int minimum, int maximum) override
    {
        asked = QString("%1 %2 %3").arg(value).arg(minimum).arg(maximum);
        return answer < 0 ? value : answer;
    }
    bool askWindowSettings(QWindowSettings& settings) override
    {
        if (accept) {
            settings.title = newTitle;
            settings.locked = true;
        }
        return accept;
    }
};

class WindowListTest : public ::testing::Test
{
protected:
    void useScreens(int n)
    {
        screens = fakeScreens(n);
        QMainApplicationWindow::setScreenSource([this] { return screens; });
    }
    void TearDown() override { QMainApplicationWindow::setScreenSource(nullptr); }
    QStringList rows(QWindowSettingsList list)
    {
        QStringList result;
        for (int i = 0; i < list.count(); ++i)
            result << QString("%1 %2 %3 %4").arg(list[i].title).arg(list[i].monitor).arg(list[i].enabled).arg(list[i].locked);
        return result;
    }
    QVector<QScreenArea> screens;
};

} // namespace

TEST_F(WindowListTest, AnEmptyListOnThreeScreensGetsOneWindowEach)
{
    useScreens(3);
    QWindowListWidget list;
    list.setWindows(QWindowSettingsList());
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(rows(list.windows()), (QStringList { "Monitor 1 0 1 0", "Monitor 2 1 1 0", "Monitor 3 2 1 0" }));
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(list.item(1)->flags() & Qt::ItemIsEditable);
}

TEST_F(WindowListTest, RaisingTwoToFiveOnTwoScreensAndTheCountBounds)
{
    useScreens(2);
    AnsweredList list;
    list.setWindows(QWindowSettingsList());
    list.answer = 5;
    list.changeWindowCount();
    EXPECT_EQ(list.asked, "2 2 32");
    EXPECT_EQ(rows(list.windows()),
        (QStringList { "Monitor 1 0 1 0", "Monitor 2 1 1 0", "Window 3 0 1 0", "Window 4 0 1 0", "Window 5 0 1 0" }));
    // A cancelled question answers the current number: nothing changes.
    list.answer = -1;
    list.changeWindowCount();
    EXPECT_EQ(list.asked, "5 2 32");
    EXPECT_EQ(list.count(), 5);
    // Lowering cuts the list.
    list.answer = 3;
    list.changeWindowCount();
    EXPECT_EQ(list.windows().count(), 3);
}

TEST_F(WindowListTest, RowEditsPropertiesAndTheMonitorTip)
{
    useScreens(3);
    AnsweredList list;
    list.setWindows(QWindowSettingsList());
    list.item(0)->setText("Left");
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(list.windows().enabledCount(), 0);
    EXPECT_EQ(list.windows()[0].title, "Left");

    // No current row: the properties do nothing.
    list.setCurrentRow(-1);
    list.accept = true;
    list.newTitle = "Never";
    list.editWindowProperties();
    EXPECT_EQ(list.windows()[0].title, "Left");
    list.setCurrentRow(1);
    list.accept = false;
    list.editWindowProperties();
    EXPECT_EQ(rows(list.windows())[1], "Monitor 2 1 0 0");
    list.accept = true;
    list.newTitle = "Door";
    list.editWindowProperties();
    EXPECT_EQ(rows(list.windows())[1], "Door 1 0 1");
    EXPECT_EQ(list.item(1)->text(), "Door");

    EXPECT_EQ(QWindowListWidget::monitorTipPosition(2), QRect(3840, 0, 1920, 1080).center());
    list.show();
    list.showMonitor();
    EXPECT_EQ(QToolTip::text(), "<H1>Monitor 2</H1>");
    QToolTip::hideText();
}

TEST_F(WindowListTest, PropertiesDialogEditsACopy)
{
    useScreens(1);
    QWindowSettings entry;
    entry.enabled = true;
    entry.title = "Desk";
    QWindowSettingsDialog dialog(entry);
    auto* monitors = dialog.findChild<QComboBox*>("lockWindowMonitor");
    ASSERT_NE(monitors, nullptr);
    EXPECT_EQ(monitors->count(), 1);
    EXPECT_EQ(monitors->itemText(0), "Monitor 1");
    EXPECT_EQ(dialog.windowTitle(), "Window properties");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("windowTitle")->text(), "Desk");
    EXPECT_EQ(dialog.windowSettings(), entry);
    dialog.findChild<QLineEdit*>("windowTitle")->setText("Wall");
    dialog.findChild<QCheckBox*>("lockWindow")->setChecked(true);
    const QWindowSettings edited = dialog.windowSettings();
    EXPECT_EQ(edited.title, "Wall");
    EXPECT_TRUE(edited.locked);
    EXPECT_TRUE(edited.enabled); // kept from the entry
    EXPECT_EQ(QWindowSettingsDialog::monitorPosition(0), QRect(0, 0, 1920, 1080).center());
}

TEST(AboutDialogTest, VersionBrandingAndTheBareUrlWord)
{
    GuiTestHome home;
    GuiTestRoot root;
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    {
        QAboutDialog about(&hux);
        EXPECT_EQ(about.versionLabel()->text(), "version " + buildFileVersion() + " / 64-bit");
        EXPECT_EQ(buildFileVersion().split('.').count(), 4);
        // Fixed at the size its texts need (a fixed 476 x 247 cut the product name).
        about.layout()->activate();
        EXPECT_EQ(about.minimumSize(), about.maximumSize());
        EXPECT_EQ(about.size(), about.minimumSize());
        EXPECT_GE(about.infoLabel()->width(), about.infoLabel()->sizeHint().width());
    }
    ASSERT_TRUE(hux.dealerData()->setDocument("<dealer><client><longName>Long Name</longName></client><about>Notice</about></dealer>"));
    QAboutDialog about(&hux);
    const QString info = about.infoLabel()->text();
    EXPECT_TRUE(info.contains(">Long Name</span>")) << info.toStdString();
    EXPECT_TRUE(info.contains(">Notice</p>")) << info.toStdString();
    // No url element: the tag's bare word, as text and as target.
    EXPECT_TRUE(info.contains("href=\"http://url\"")) << info.toStdString();
    EXPECT_TRUE(info.contains(">url</span></a>")) << info.toStdString();
    EXPECT_FALSE(about.infoLabel()->openExternalLinks());

    // The link goes through the file dialog functions: refused in system shell mode.
    QStringList opened;
    QHuxFileDialog::Prompts prompts;
    prompts.openUrl = [&opened](const QUrl& url) {
        opened << url.toString();
        return true;
    };
    QStringList told;
    prompts.information = [&told](QWidget*, const QString&, const QString& text) { told << text; };
    QHuxFileDialog::setPrompts(prompts);
    EXPECT_TRUE(QAboutDialog::openLink("http://example.org"));
    QHuxFileDialog::setSystemShellMode(true);
    QAboutDialog::openLink("http://example.org/2");
    QHuxFileDialog::setSystemShellMode(false);
    QHuxFileDialog::resetPrompts();
    EXPECT_EQ(opened, QStringList { "http://example.org" });
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told[0].contains("system shell mode")) << told[0].toStdString();
}
