#pragma once

#include <QtCore/QString>
#include <QtWidgets/QMessageBox>

#include <functional>

class QWidget;
namespace QHuxUtils {
class CsvWriter;
}

// How a CSV export asks for its file and says how it ended. Unset: the file dialog and the views'
// boxes under the parent.
struct QCsvExportHooks
{
    // The file chosen under the title from the suggested path; empty when cancelled.
    std::function<QString(const QString& title, const QString& suggested)> chooseFile;
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)> box;
    // Whether there are results to write, asked once the file opens (a browser before its first
    // Search runs it): false ends the export, no file written and no box of its own.
    std::function<bool()> results;
};

// The file dialog of a CSV export: the file chosen under the title from the suggested path, empty
// when cancelled.
QString chooseCsvFile(QWidget* parent, const QString& title, const QString& suggested);

// A table's CSV export: the chooser under the title with the file's default name, the file
// written whole or not at all, and the box that says how it ended; write puts the rows in. An
// export without results (see QCsvExportHooks::results) leaves an existing file as it was.
void exportCsvFile(QWidget* parent, const QString& title, const QString& fileName,
    const std::function<void(QHuxUtils::CsvWriter&)>& write, const QCsvExportHooks& hooks = QCsvExportHooks());
