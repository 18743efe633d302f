#pragma once

#include "qhuxutils.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QMessageBox>

// How an export's walk over a browser's pages ended. Only a complete walk puts its file in place:
// a cancelled or failed one leaves whatever the user had under that name as it was.
enum class QExportWalk { Complete, Cancelled, Failed };

// The box an export ends with; none when show is false (a failed page has had its own box).
struct QExportEnd
{
    bool show = false;
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
};

// What a walk that was not complete tells the user: a cancel is said as such under the export's
// title, a failure not again.
inline QExportEnd unfinishedExportEnd(QExportWalk walk, const QString& title)
{
    QExportEnd end;
    if (walk == QExportWalk::Cancelled) {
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
