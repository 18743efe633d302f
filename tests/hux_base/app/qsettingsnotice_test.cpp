// The notice of settings that cannot be saved: a box the operator sees, shown from the GUI thread's
// loop whichever thread failed to write, once a cause, never modal.
#include "app/qsettingsnotice.h"
#include "app/qsettingswrites.h"
#include "guitestkit.h"
#include "services/settings/qsettingslocal.h"
#include "smallvolume.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

class SettingsNotice : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Runs the GUI thread's loop until the notice has a box, a few turns at most.
    static void turnUntilShown(const QSettingsNotice& notice)
    {
        for (int i = 0; i < 10 && notice.boxes().isEmpty(); ++i)
            QCoreApplication::processEvents();
    }

    GuiTestHome home;
    QTemporaryDir dir;
};

TEST_F(SettingsNotice, AFailedWriteOnAnyThreadShowsOneBoxThatWaitsForNobody)
{
    SmallVolume volume(dir.filePath("ro"), "size=64k");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    {
        QSettingsNotice notice;
        ASSERT_TRUE(volume.makeReadOnly());
        // Heard on a thread of its own, as the engine's and the archive's writes are.
        std::unique_ptr<QThread> writer(QThread::create([&volume] {
            QSettingsLocal::setDirectory(volume.path());
            QSettingsLocal window("windowslocal.window.n0");
            window.setValue("currView", "layout.one");
        }));
        writer->start();
        ASSERT_TRUE(writer->wait(10000));
        EXPECT_TRUE(notice.boxes().isEmpty()) << "nothing is shown where the write failed";
        turnUntilShown(notice);
        ASSERT_EQ(notice.boxes().size(), 1);
        QMessageBox* box = notice.boxes().first();
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->isModal());
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        EXPECT_EQ(box->windowTitle(), "Settings not saved");
        EXPECT_EQ(box->text(), notice.shown().value(0));
        EXPECT_TRUE(box->text().startsWith("The settings cannot be saved: \"" + volume.filePath("hux.ini")
                        + "\": its folder is read-only"))
            << box->text().toStdString();
        // The same cause again: no second box.
        {
            QSettingsLocal other("other");
            other.setValue("x", 1);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(notice.shown().size(), 1);
        box->button(QMessageBox::Ok)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(notice.boxes().isEmpty());
    }
    // Gone with the notice: a failure later shows nothing and breaks nothing.
    QSettingsLocal::setDirectory(dir.filePath("elsewhere"));
    QCoreApplication::processEvents();
}

// The program's end closes the open box, and a failure heard after it (the last settings written
// on the way out) shows none: a box shown after the windows closed kept the program from ending.
TEST_F(SettingsNotice, AtTheEndTheBoxesCloseAndLaterFailuresShowNone)
{
    SmallVolume full(dir.filePath("full"), "size=1m");
    ASSERT_TRUE(full.mounted()) << "the tests run as root";
    QSettingsNotice notice;
    QSettingsLocal::setDirectory(full.path());
    const auto write = [](int size) {
        QSettingsLocal other("other");
        other.setValue("x", QString(size, 'x'));
    };
    ASSERT_GT(full.fill(), 0);
    write(8192);
    turnUntilShown(notice);
    ASSERT_EQ(notice.boxes().size(), 1);
    QPointer<QMessageBox> box = notice.boxes().first();
    ASSERT_TRUE(box->isVisible());

    notice.end();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull() || !box->isVisible());
    // The disk had room again and the file was written: the cause would be told anew, but the
    // program is ending.
    ASSERT_TRUE(QFile::remove(full.filePath(".filler")));
    write(16);
    ASSERT_GT(full.fill(), 0);
    write(8192);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(notice.shown().size(), 1) << notice.shown().join('|').toStdString();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
}

// A start on a full profile disk fails the GUI's file and the engine's: the one box of the cause
// names them all while it is open; once the operator closed it, a further file shows none.
TEST_F(SettingsNotice, TheOpenBoxOfACauseNamesItsFurtherFiles)
{
    // The report is the process's: files an earlier test left failing (their volumes gone) are
    // written again, so that the cause is not told yet.
    for (const QString& file : QSettingsWrites::failingFiles())
        QSettingsWrites::syncFile(file);
    ASSERT_EQ(QSettingsWrites::failingFiles(), QStringList());
    SmallVolume full(dir.filePath("full"), "size=1m");
    ASSERT_TRUE(full.mounted()) << "the tests run as root";
    QSettingsNotice notice;
    ASSERT_GT(full.fill(), 0);
    const QString gui = full.filePath("gui/hux.ini");
    const QString cameras = full.filePath("core/local/local/rtspHardwareManager.ini");
    QSettingsWrites::reportFailure(gui);
    QSettingsWrites::reportFailure(cameras);
    turnUntilShown(notice);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(notice.boxes().size(), 1);
    QPointer<QMessageBox> box = notice.boxes().first();
    EXPECT_EQ(box->text(),
        "The settings cannot be saved: \"" + gui + "\", \"" + cameras
            + "\": its disk is full. What is changed now is lost when the program ends.");
    EXPECT_EQ(notice.shown(), QStringList { box->text() });

    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSettingsWrites::reportFailure(full.filePath("core/core.ini"));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(notice.boxes().isEmpty()) << "told once";
    EXPECT_EQ(notice.shown().size(), 1);
    // Room again: the files are written, and the cause is no longer failing for the next test.
    ASSERT_TRUE(QFile::remove(full.filePath(".filler")));
    for (const QString& file : { gui, cameras, full.filePath("core/core.ini") })
        QSettingsWrites::syncFile(file);
}

} // namespace
