#include "app/qapp.h"
#include "huxnetwork.h"
#include "qnetworkmanager.h"

#include "ifapplog.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

// The engine's network as hux gives it (huxnetwork), ended while a handler holds its thread and
// keeps logging through the engine's log: the stop gives up after its wait and the engine's end
// leaves the process at "> Network exit", before the plugins, the manager or the log are freed under
// the thread (under ASan such a free would be reported and end the process another way).

namespace {

const char* const FolderVariable = "HUX_TEST_LEFT_NETWORK_FOLDER";

QStringList logLines(const QString& folder)
{
    QFile file(folder + QStringLiteral("/logs/log1.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

int indexOf(const QStringList& lines, const QString& text, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

} // namespace

TEST(HuxNetworkEnd, AThreadLeftLoggingThroughTheEndEndsTheProgramBeforeTheTeardown)
{
    // The child of the death test starts this program afresh: it finds the parent's folder here.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (GTEST_FLAG_GET(internal_run_death_test).empty())
        ::setenv(FolderVariable, dir.path().toLocal8Bit().constData(), 1);
    const QString folder = QString::fromLocal8Bit(std::getenv(FolderVariable));

    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QAppMakers makers;
            makers.network = huxnetwork::makeNetwork;
            QApp engine(folder, { "hux", "-settings_path", folder + "/settings", "-log_path", folder + "/logs" },
                "hux", false, false, makers);
            engine.init();
            auto* manager = dynamic_cast<QNetworkManager*>(engine.network());
            if (!manager)
                std::_Exit(90);
            manager->setStopWait(50);
            std::atomic<bool> holding { false };
            std::mutex mutex;
            std::condition_variable never;
            IfAppLog* log = engine.log();
            // Held for good, a line each millisecond through the engine's log.
            boost::asio::post(manager->ioContext(), [&] {
                holding.store(true);
                std::unique_lock<std::mutex> lock(mutex);
                for (int n = 0;; ++n) {
                    log->info(QStringLiteral("Still logging %1").arg(n), QStringLiteral("Test"), QStringLiteral("Core"));
                    never.wait_for(lock, std::chrono::milliseconds(1));
                }
            });
            while (!holding.load())
                std::this_thread::yield();
            engine.exit();
            // The end must not come back here: the teardown would free what the thread uses.
            std::_Exit(91);
        },
        ::testing::ExitedWithCode(5), "");
    GTEST_FLAG_SET(death_test_style, style);

    const QStringList lines = logLines(folder);
    const int exitLine = indexOf(lines, QStringLiteral("> Network exit"));
    ASSERT_GE(exitLine, 0) << lines.join(QLatin1Char('\n')).toStdString();
    const int left = indexOf(lines, QStringLiteral("Network thread not stopped within 50 ms, left running: "), exitLine);
    EXPECT_GT(left, exitLine);
    const int end = indexOf(lines, QStringLiteral("Threads left running at \"> Network exit\": Network thread ("), exitLine);
    EXPECT_GT(end, left);
    EXPECT_GT(indexOf(lines,
                  QStringLiteral("The program ends with exit code 5 without its teardown, which would free what they use"), end),
        end);
    const int logging = indexOf(lines, QStringLiteral("Still logging"), exitLine);
    EXPECT_TRUE(logging > exitLine && logging < end) << "the thread logged on through the end";
    EXPECT_EQ(indexOf(lines, QStringLiteral("> Io manager exit")), -1) << "no teardown began";
}
