#pragma once

#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QMessageBox>

#include <functional>

class IfCmdBase;
class QProgressDialog;
class QWidget;

// How an export's walk over a browser's pages ended. Only a complete walk puts its file in place:
// a cancelled or failed one leaves whatever the user had under that name as it was.
enum class QExportWalk { Complete, Cancelled, Failed };

// How the read of one page ended: a query the user cancelled in its own wait is a cancelled walk,
// not a failed one.
enum class QPageStep { Ok, Failed, Cancelled };

// The box of a page that failed, opened by the walk once its progress is gone: a box opened under
// the progress would have the progress rise over it.
using QPageBox = std::function<void()>;

// The command runner's failure box of a page's query (as showCmdError opens it), to be opened by
// the walk; none for a command that did not fail.
QPageBox cmdFailureBox(IfCmdBase* cmd, QWidget* parent, const QString& errorText);

// An export's walk over a server's pages, as each browser gives it.
struct QExportPages
{
    // The progress dialog's title and label.
    QString title;
    QString label;
    // The file the walk writes, named in the log line of a walk the program's end or the session's
    // close cancelled.
    QString file;
    // The last page as the browser knows it before the walk.
    qint64 lastPage = 0;
    // Reads a page without a box of its own; on Ok, *lastPage is the last page as that answer counts
    // them; on Failed, *failure may say why.
    std::function<QPageStep(qint64 page, qint64* lastPage, QPageBox* failure)> read;
    // Writes the page just read.
    std::function<void(qint64 page)> write;
    // Whether what was written so far is kept (none: always): a walk whose output failed stops
    // after that page as failed, and its caller says why.
    std::function<bool()> kept;
    // Puts back the page shown before the walk, once the dialog is gone (none: nothing to put back).
    // Told how the walk ended: a walk that failed or was cancelled puts the page back without asking
    // the server again, so that a failure is not met twice and a cancel ends at once.
    std::function<void(QExportWalk walk)> restore;
    // Told of every step (the dialog and the page), for the tests.
    std::function<void(QProgressDialog* dialog, int page)> progress;
};

// Walks the pages behind a window-modal progress with "Abort": stops at the first page that fails
// or is cancelled, or once Abort was pressed; the caller commits only a complete walk. A failed
// page's box opens after the progress is gone and the shown page is back. The walk counts as a
// loop of the seam (QModalLoops): the program's end and the session's close (the automatic logout
// too) end it as cancelled, with a line naming the file, and go on once it has returned.

QExportWalk walkExportPages(QWidget* parent, const QExportPages& pages);

// The box an export ends with; none when show is false (a failed page has had its own box).
struct QExportEnd
{
    bool show = false;
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
};

// What a walk that was not complete tells the user: a cancel is said as such under the export's
// title, a failure not again; nothing while the program ends or the session closes.
inline QExportEnd unfinishedExportEnd(QExportWalk walk, const QString& title)
{
    QExportEnd end;
    if (walk == QExportWalk::Cancelled && !QModalLoops::ending()) {
        end.show = true;
        end.title = title;
        end.text = QCoreApplication::translate("QExportWalk", "Export canceled");
    }
    return end;
}

// Ends a CSV export after its walk: commits the file only when the walk was complete, and says
// what became of it (done, cancelled, or why it could not be written).
inline QExportEnd finishCsvExport(
    QHuxUtils::CsvFile& csv, QExportWalk walk, const QString& doneTitle, const QString& doneText)
{
    if (walk != QExportWalk::Complete)
        return unfinishedExportEnd(walk, doneTitle);
    QExportEnd end;
    end.show = true;
    if (!csv.commit()) {
        end.icon = QMessageBox::Warning;
        end.title = QCoreApplication::translate("QExportWalk", "Export");
        end.text = csv.errorText();
        return end;
    }
    end.title = doneTitle;
    end.text = doneText;
    return end;
}
