#include "guitestkit.h"
#include "app/qhux.h"
#include "app/qhuxfiledialog.h"
#include "services/settings/qsettingslocal.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

namespace {

// Every dialog answered by the test and recorded.
class FileDialogTest : public ::testing::Test
{
protected:
    FileDialogTest()
    {
        QHuxFileDialog::Prompts p;
        p.existingDirectory = [this](QWidget*, const QString&, const QString& dir, QFileDialog::Options) {
            calls << "qt directory " + dir;
            return QString("/qt/dir");
        };
        p.openFileName = [this](QWidget*, const QString&, const QString& dir, const QString&, QString*, QFileDialog::Options) {
            calls << "qt open " + dir;
            return QString("/qt/open");
        };
        p.saveFileName = [this](QWidget*, const QString&, const QString& dir, const QString&, QString*, QFileDialog::Options) {
            calls << "qt save " + dir;
            return QString("/qt/save");
        };
        p.item = [this](QWidget*, const QString& title, const QString& label, const QStringList& items) {
            calls << "item " + title + " | " + label + " | " + items.join(',');
            return answer;
        };
        p.information = [this](QWidget*, const QString& title, const QString& text) { calls << "info " + title + " | " + text; };
        p.warning = [this](QWidget*, const QString& title, const QString& text) { calls << "warning " + title + " | " + text; };
        p.openUrl = [this](const QUrl& url) {
            calls << "open " + url.toString();
            return false;
        };
        QHuxFileDialog::setPrompts(p);
        QDir().mkpath(exports.path());
        for (const char* name : { "b.avi", "a.avi" }) {
            QFile f(exports.filePath(name));
            f.open(QIODevice::WriteOnly);
        }
        QHuxFileDialog::setPaths(exports.path(), "/video", QString());
    }
    ~FileDialogTest() override
    {
        QHuxFileDialog::resetPrompts();
        QHuxFileDialog::setSystemShellMode(false);
        QHuxFileDialog::setAdminMode(false);
        QHuxFileDialog::setPaths(QString(), QString(), QString());
    }
    void restrict(bool on)
    {
        QHuxFileDialog::setSystemShellMode(on);
        QHuxFileDialog::setAdminMode(false);
    }
    const QString blocked = "warning Warning ! | Disk access is blocked when not in administrator mode!\r\nPlease "
                            "contact your system administrator...";
    QTemporaryDir exports;
    QStringList calls;
    QString answer;
};

TEST_F(FileDialogTest, OutsideShellModeEveryChooserIsQts)
{
    restrict(false);
    EXPECT_EQ(QHuxFileDialog::getExistingDirectory(nullptr, "c", "/start"), "/qt/dir");
    EXPECT_EQ(QHuxFileDialog::getOpenFileName(nullptr, "c", "/start"), "/qt/open");
    EXPECT_EQ(QHuxFileDialog::getSaveFileName(nullptr, "c", "/start", QString(), nullptr, {}, 2), "/qt/save");
    EXPECT_EQ(QHuxFileDialog::videoExportPath("/mine"), "/mine");
    EXPECT_FALSE(QHuxFileDialog::openUrl(QUrl("file:///x")));
    EXPECT_EQ(calls, (QStringList { "qt directory /start", "qt open /start", "qt save /start", "open file:///x" }));
    // An administrator in shell mode chooses freely too.
    QHuxFileDialog::setSystemShellMode(true);
    QHuxFileDialog::setAdminMode(true);
    EXPECT_EQ(QHuxFileDialog::getOpenFileName(nullptr, "c", "/start"), "/qt/open");
}

TEST_F(FileDialogTest, RestrictedChoosersStayInThePresets)
{
    restrict(true);
    // A folder is never browsed: the preset after an information box.
    EXPECT_EQ(QHuxFileDialog::getExistingDirectory(nullptr, "c", "/start", QFileDialog::ShowDirsOnly, 1), "/video");
    EXPECT_EQ(calls.takeFirst(), "info Information | Path will be set to:\r\n/video...");
    // An empty preset is blocked.
    EXPECT_TRUE(QHuxFileDialog::getSaveFileName(nullptr, "c", "x.avi", QString(), nullptr, {}, 2).isEmpty());
    EXPECT_EQ(calls.takeFirst(), blocked);
    EXPECT_TRUE(QHuxFileDialog::getExistingDirectory(nullptr, "c", "/start", QFileDialog::ShowDirsOnly, 2).isEmpty());
    EXPECT_EQ(calls.takeFirst(), blocked);
    EXPECT_EQ(QHuxFileDialog::videoExportPath("/mine"), "/video");
    EXPECT_EQ(QHuxFileDialog::presetPath(7), exports.path());

    // A plain name joins the export folder; the suggested name is offered first.
    answer = "new.avi";
    EXPECT_EQ(QHuxFileDialog::getOpenFileName(nullptr, "Open", "/somewhere/c.avi", "*.avi"), exports.path() + "/new.avi");
    EXPECT_EQ(calls.takeFirst(), "item Open | Enter file *.avi name in directory: " + exports.path() + " | c.avi,a.avi,b.avi");
    EXPECT_TRUE(calls.isEmpty());
    // Cancelled: nothing.
    answer.clear();
    EXPECT_TRUE(QHuxFileDialog::getSaveFileName(nullptr, "Save", "x", "*").isEmpty());
    calls.clear();
    EXPECT_TRUE(QHuxFileDialog::openUrl(QUrl("file:///x")));
    EXPECT_EQ(calls.takeFirst(), "info Information | File was saved but can't be open when in system shell mode.\r\n"
                                 "Please contact your system administrator...");
}

TEST_F(FileDialogTest, RestrictedAnswersThatLeaveTheFolderAreBlocked)
{
    restrict(true);
    QFile::link("/etc/passwd", exports.filePath("link.txt"));
    QDir().mkpath(exports.filePath("sub"));
    for (const QString& bad : { QString("../x"), QString(".."), QString("."), QString("sub/x"), QString("a\\b"),
             QString("/etc/passwd"), QString("x/../../y"), QString("link.txt") }) {
        answer = bad;
        calls.clear();
        EXPECT_TRUE(QHuxFileDialog::getSaveFileName(nullptr, "Save", "x", "*").isEmpty()) << bad.toStdString();
        ASSERT_EQ(calls.size(), 2) << bad.toStdString();
        EXPECT_EQ(calls.at(1), blocked);
    }
    answer = "a.avi";
    EXPECT_EQ(QHuxFileDialog::getSaveFileName(nullptr, "Save", "x", "*"), exports.path() + "/a.avi");
}

TEST_F(FileDialogTest, PresetsAreStoredInTheLocalSettings)
{
    GuiTestHome home;
    GuiTestRoot root;
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    QHuxFileDialog::setPaths("/e", "/v", "/b");
    QHuxFileDialog::savePaths(&hux);
    QHuxFileDialog::setPaths(QString(), QString(), QString());
    QHuxFileDialog::loadPaths(&hux);
    EXPECT_EQ(QHuxFileDialog::presetPath(0), "/e");
    EXPECT_EQ(QHuxFileDialog::presetPath(1), "/v");
    EXPECT_EQ(QHuxFileDialog::presetPath(2), "/b");
    QSettingsLocal settings("huxFileDialog");
    EXPECT_EQ(settings.value("exportVideosPath").toString(), "/v");
}

} // namespace
