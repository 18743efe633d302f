// The notice of settings that cannot be saved: a box the operator sees, shown from the GUI thread's
// loop whichever thread failed to write, once a cause, never modal.
#include "app/qsettingsnotice.h"
#include "guitestkit.h"
#include "services/settings/qsettingslocal.h"
#include "smallvolume.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

TEST(QSettingsNotice, AFailedWriteOnAnyThreadShowsOneBoxThatWaitsForNobody)
{
    GuiTestHome home;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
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
        for (int i = 0; i < 10 && notice.boxes().isEmpty(); ++i)
            QCoreApplication::processEvents();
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

} // namespace
