#include "browser/qcsvexport.h"

#include "app/qhuxfiledialog.h"
#include "browser/qexportwalk.h"
#include "dialogs/qviewhooks.h"
#include "qhuxutils.h"

#include <QtCore/QCoreApplication>

// The texts are the search browsers', with their translations.
QString chooseCsvFile(QWidget* parent, const QString& title, const QString& suggested)
{
    return QHuxFileDialog::getSaveFileName(parent, title, suggested,
        QCoreApplication::translate("QSearchBrowser", "CSV files (*.csv)"), nullptr, QFileDialog::Options(), 0);
}

void exportCsvFile(QWidget* parent, const QString& title, const QString& fileName,
    const std::function<void(QHuxUtils::CsvWriter&)>& write, const QCsvExportHooks& hooks)
{
    const QString suggested = QHuxUtils::exportFilePath(fileName, QStringLiteral("csv"));
    const QString chosen
        = hooks.chooseFile ? hooks.chooseFile(title, suggested) : chooseCsvFile(parent, title, suggested);
    if (chosen.isEmpty())
        return;
    const QString boxTitle = QCoreApplication::translate("QSearchBrowser", "Export");
    const auto box = [&](QMessageBox::Icon icon, const QString& text) {
        if (hooks.box)
            hooks.box(icon, boxTitle, text);
        else
            QViewHooks::message(icon, parent, boxTitle, text, QMessageBox::Ok);
    };
    QHuxUtils::CsvFile csv(chosen);
    if (csv.open()) {
        // Nothing to write: the save file's temporary goes with it, an old file stays as it was.
        if (hooks.results && !hooks.results())
            return;
        write(csv.writer());
    }
    // Ended as the paged exports end theirs: one file, one set of texts.
    const QExportEnd end = finishCsvExport(
        csv, QExportWalk::Complete, boxTitle, QCoreApplication::translate("QSearchBrowser", "Export finished!"));
    box(end.icon, end.text);
}
