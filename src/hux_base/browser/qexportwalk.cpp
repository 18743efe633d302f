#include "browser/qexportwalk.h"

#include <QtWidgets/QProgressDialog>

#include <climits>

namespace {

int clamped(qint64 page) { return int(qMin<qint64>(page, INT_MAX)); }

} // namespace

QExportWalk walkExportPages(QWidget* parent, const QExportPages& pages)
{
    QProgressDialog progress(parent);
    progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    progress.setWindowModality(Qt::WindowModal);
    progress.setWindowTitle(pages.title);
    progress.setLabelText(pages.label);
    progress.setCancelButtonText(QCoreApplication::translate("QExportWalk", "Abort"));
    progress.setRange(0, clamped(pages.lastPage));
    QExportWalk walk = QExportWalk::Complete;
    qint64 last = pages.lastPage;
    for (qint64 i = 0; i <= last; ++i) {
        progress.setValue(clamped(i));
        if (pages.progress)
            pages.progress(&progress, clamped(i));
        const QPageStep step = pages.read(i, &last);
        if (step != QPageStep::Ok) {
            walk = step == QPageStep::Cancelled ? QExportWalk::Cancelled : QExportWalk::Failed;
            break;
        }
        if (progress.wasCanceled()) {
            walk = QExportWalk::Cancelled;
            break;
        }
        pages.write(i);
        progress.setMaximum(clamped(last));
    }
    progress.hide();
    if (pages.restore)
        pages.restore();
    return walk;
}
