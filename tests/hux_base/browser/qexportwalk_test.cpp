#include "browser/qexportwalk.h"

#include "dialogs/qmodalloops.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace {

// How a walk over three pages goes: each page answered, Abort after the second, the second page
// failing, the second page's query cancelled in its own wait.
enum class Turn { Finished, AbortedAfterAPage, PageFails, PageQueryCancelled };

struct WalkCase
{
    const char* what;
    Turn turn;
    bool oldFile;
    QExportWalk walk;
    QList<int> steps;
    QStringList written;
    // The file afterwards: "" absent, else its content.
    const char* file;
    const char* box;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The walk as the browsers' exports run it: pages into a CSV file committed only after a whole walk,
// the progress dialog's steps, the page shown before put back.
TEST(ExportWalkTest, OnlyAWholeWalkCommitsAndTheShownPageComesBack)
{
    const WalkCase cases[] = {
        { "finished", Turn::Finished, false, QExportWalk::Complete, { 0, 1, 2 }, { "0", "1", "2" }, "\"0\"\r\n\"1\"\r\n\"2\"\r\n",
            "Export: Export finished!" },
        { "finished over an old file", Turn::Finished, true, QExportWalk::Complete, { 0, 1, 2 }, { "0", "1", "2" },
            "\"0\"\r\n\"1\"\r\n\"2\"\r\n", "Export: Export finished!" },
        { "aborted after a page", Turn::AbortedAfterAPage, false, QExportWalk::Cancelled, { 0, 1 }, { "0" }, "",
            "Export: Export canceled" },
        { "aborted after a page, old file", Turn::AbortedAfterAPage, true, QExportWalk::Cancelled, { 0, 1 }, { "0" },
            "old", "Export: Export canceled" },
        { "a page fails", Turn::PageFails, false, QExportWalk::Failed, { 0, 1 }, { "0" }, "", "" },
        { "a page fails, old file", Turn::PageFails, true, QExportWalk::Failed, { 0, 1 }, { "0" }, "old", "" },
        { "a page's query cancelled", Turn::PageQueryCancelled, true, QExportWalk::Cancelled, { 0, 1 }, { "0" },
            "old", "Export: Export canceled" },
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pages.csv"));
        if (c.oldFile) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QWidget parent;
        int shown = 7;
        QList<int> steps;
        QStringList written;
        QStringList titles;
        QHuxUtils::CsvFile csv(path);
        ASSERT_TRUE(csv.open());
        QStringList failures;
        QList<QExportWalk> restored;
        QExportPages pages;
        pages.title = QStringLiteral("Export to CSV");
        pages.label = QStringLiteral("Collecting data...");
        // One page known before the walk; the first answer counts three.
        pages.lastPage = 0;
        pages.read = [&](qint64 page, qint64* last, QPageBox* failure) {
            shown = int(page);
            if (page == 1 && c.turn == Turn::PageFails) {
                *failure = [&] {
                    failures << QStringLiteral("page 1 on page %1").arg(shown);
                    EXPECT_TRUE(parent.findChildren<QProgressDialog*>().isEmpty()) << "the progress is gone";
                };
                return QPageStep::Failed;
            }
            if (page == 1 && c.turn == Turn::PageQueryCancelled)
                return QPageStep::Cancelled;
            *last = 2;
            return QPageStep::Ok;
        };
        pages.write = [&](qint64 page) {
            written << QString::number(page);
            csv.writer().writeRecord({ QString::number(page) });
        };
        pages.restore = [&](QExportWalk walk) {
            restored << walk;
            shown = 7;
        };
        pages.progress = [&](QProgressDialog* dialog, int page) {
            steps << page;
            titles << dialog->windowTitle() + QStringLiteral("|") + dialog->labelText();
            EXPECT_EQ(dialog->parentWidget(), &parent);
            EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
            if (page == 1 && c.turn == Turn::AbortedAfterAPage)
                dialog->cancel();
        };
        const QExportWalk walk = walkExportPages(&parent, pages);
        EXPECT_EQ(walk, c.walk);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(titles.value(0), QStringLiteral("Export to CSV|Collecting data..."));
        EXPECT_EQ(shown, 7) << "the page shown before the walk";
        EXPECT_EQ(restored, QList<QExportWalk> { c.walk }) << "put back once, told how the walk ended";
        EXPECT_EQ(failures, c.turn == Turn::PageFails ? QStringList { "page 1 on page 7" } : QStringList())
            << "a failed page's one box, over the page shown before";
        const QExportEnd end = finishCsvExport(csv, walk, QStringLiteral("Export"), QStringLiteral("Export finished!"));
        EXPECT_EQ(end.show ? end.title + QStringLiteral(": ") + end.text : QString(), QString::fromLatin1(c.box));
        if (*c.file)
            EXPECT_EQ(readAll(path), QByteArray(c.file));
        else
            EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), *c.file ? 1 : 0)
            << "no temporary left";
    }
}

// Abort already pressed before the first page: the page asked is not written and nothing goes on.
TEST(ExportWalkTest, AbortBeforeTheFirstAnswerWritesNothing)
{
    QWidget parent;
    int reads = 0;
    int writes = 0;
    QExportPages pages;
    pages.lastPage = 5;
    pages.read = [&](qint64, qint64*, QPageBox*) {
        ++reads;
        return QPageStep::Ok;
    };
    pages.write = [&](qint64) { ++writes; };
    pages.progress = [](QProgressDialog* dialog, int) { dialog->cancel(); };
    EXPECT_EQ(walkExportPages(&parent, pages), QExportWalk::Cancelled);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 0);
}

// A failed page's box comes after the progress, even one that had shown itself and whose minimum
// duration would show it again: no progress is left to rise over the box, which is the active
// modal window while it is open.
TEST(ExportWalkTest, AFailedPagesBoxOpensWithNoProgressLeft)
{
    QWidget parent;
    parent.show();
    QStringList seen;
    QExportPages pages;
    pages.title = QStringLiteral("Export to CSV");
    pages.lastPage = 2;
    pages.progress = [](QProgressDialog* dialog, int) {
        dialog->setMinimumDuration(0);
        dialog->show();
    };
    pages.read = [&](qint64 page, qint64*, QPageBox* failure) {
        if (page < 1)
            return QPageStep::Ok;
        *failure = [&] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("LprQueryEx"), QStringLiteral("failed"),
                QMessageBox::Ok, &parent);
            box.setWindowModality(Qt::WindowModal);
            box.show();
            QCoreApplication::processEvents();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                    seen << QStringLiteral("progress shown");
            }
            seen << (QApplication::activeModalWidget() == &box ? QStringLiteral("box on top")
                                                                : QStringLiteral("box under another"));
        };
        return QPageStep::Failed;
    };
    pages.write = [](qint64) {};
    EXPECT_EQ(walkExportPages(&parent, pages), QExportWalk::Failed);
    EXPECT_EQ(seen, QStringList { "box on top" });
}

// The program's end or the session's close (an endAll of the seam, as SIGTERM and the automatic
// logout run it) while a page is answered: the walk stops there as cancelled, writes no further
// page, keeps the old file, opens no box and logs a line naming the file; the end goes on only once
// the walk has returned.
TEST(ExportWalkTest, TheEndCancelsTheWalkAtItsNextPage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pages.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        lines << text;
    });
    QWidget parent;
    parent.show();
    QObject context;
    QStringList order;
    QHuxUtils::CsvFile csv(path);
    ASSERT_TRUE(csv.open());
    QExportPages pages;
    pages.title = QStringLiteral("Export to CSV");
    pages.file = path;
    // A server announcing far more pages than anyone walks.
    pages.lastPage = 20000000;
    pages.read = [&](qint64 page, qint64* last, QPageBox*) {
        *last = 20000000;
        if (page == 2) {
            QModalLoops::endAll(&context, 0, [&] { order << QStringLiteral("the end goes on"); });
            // The answer's wait turns the event loop, as a page's silent wait does.
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
        }
        return QPageStep::Ok;
    };
    pages.write = [&](qint64 page) {
        order << QStringLiteral("page %1").arg(page);
        csv.writer().writeRecord({ QString::number(page) });
    };
    pages.restore = [&](QExportWalk walk) {
        order << (walk == QExportWalk::Cancelled ? QStringLiteral("restored: cancelled") : QStringLiteral("restored"));
    };
    const QExportWalk walk = walkExportPages(&parent, pages);
    EXPECT_EQ(walk, QExportWalk::Cancelled);
    const QExportEnd end = finishCsvExport(csv, walk, QStringLiteral("Export"), QStringLiteral("Export finished!"));
    EXPECT_FALSE(end.show) << "no box while the program ends: " << end.text.toStdString();
    order << QStringLiteral("walk returned");
    while (QModalLoops::ending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    qInstallMessageHandler(previous);
    EXPECT_EQ(order,
        QStringList({ "page 0", "page 1", "restored: cancelled", "walk returned", "the end goes on" }));
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";
    EXPECT_EQ(lines.filter(path).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace
