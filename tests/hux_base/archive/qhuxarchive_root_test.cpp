#include "archiveplayertesting.h"
#include "guitestkit.h"
#include "app/qhux.h"
#include "archive/qhuxarchive.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <future>

namespace {

// The GUI root makes its archive service at start-up over the engine's two readers and stops its
// thread at shutdown.
TEST(ArchiveServiceInRootTest, TheRootStartsAndStopsTheArchiveService)
{
    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler mainThread;
    root.app.setMainThread(&mainThread);
    QCoreArchive engineArchive(&root.app, 2);
    root.app.setArchive(&engineArchive);
    {
        QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        ArchiveInterface* archive = hux.archive();
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->playerCount(), 2);
        QObject* object = hux.property("archive").value<QObject*>();
        EXPECT_EQ(qobject_cast<ArchiveInterface*>(object), archive);
        auto* service = qobject_cast<QHuxArchive*>(object);
        ASSERT_TRUE(service);
        // Past the archive thread's first task, its start line is written.
        auto done = std::make_shared<std::promise<void>>();
        QIfPtr<IfTask> task(new FunctionTask([done] { done->set_value(); }));
        ASSERT_TRUE(service->archiveQueue()->queue(task.get()));
        done->get_future().wait();
        EXPECT_TRUE(root.log.contains("Archive thread initialized"));
        EXPECT_FALSE(root.log.contains("Archive thread exit"));
        EXPECT_EQ(archive->player(0)->state(), ArchivePlayerInterface::Stopped);
        EXPECT_TRUE(engineArchive.reader(0)->videoStream()->hasObserver());
    }
    EXPECT_TRUE(root.log.contains("Archive thread exit"));
    EXPECT_FALSE(engineArchive.reader(0)->videoStream()->hasObserver()) << "the players unregistered";
    EXPECT_FALSE(engineArchive.reader(1)->videoStream()->hasObserver());
}

} // namespace
