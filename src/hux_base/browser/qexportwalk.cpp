#include "browser/qexportwalk.h"

#include "dialogs/qcmddialog.h"
#include "ifmsg.h"

#include <QtCore/QPointer>
#include <QtWidgets/QProgressDialog>

#include <climits>
#include <memory>

namespace {

int clamped(qint64 page) { return int(qMin<qint64>(page, INT_MAX)); }

} // namespace

QPageBox cmdFailureBox(IfCmdBase* cmd, QWidget* parent, const QString& errorText)
{
    if (!cmd || cmd->state() == IfCmdBase::Success)
        return {};
    // The command is kept as it ended, so that the box says what it would have said then.
    cmd->addRef();
    return [held = QIfPtr<IfCmdBase>::adopt(cmd), parent = QPointer<QWidget>(parent), errorText] {
        showCmdError(held.get(), parent, errorText);
    };
}

QExportWalk walkExportPages(QWidget* parent, const QExportPages& pages)
{
    // On the heap, so that it is gone, timer and all, before any box of the walk: a progress only
    // hidden still shows itself once its minimum duration has passed.
    auto progress = std::make_unique<QProgressDialog>(parent);
    progress->setWindowFlags(progress->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    progress->setWindowModality(Qt::WindowModal);
    progress->setWindowTitle(pages.title);
    progress->setLabelText(pages.label);
    progress->setCancelButtonText(QCoreApplication::translate("QExportWalk", "Abort"));
    progress->setRange(0, clamped(pages.lastPage));
    // The walk ends the progress itself: one that reset and hid itself on reaching a maximum the
    // next page then raised left the walk going on unseen, with no Abort.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    // Shown from the first page on: a page's wait opens over it, where a progress that showed
    // itself later (after its minimum duration) would rise over that wait and take its keys.
    progress->setMinimumDuration(0);
    progress->show();
    QExportWalk walk = QExportWalk::Complete;
    QPageBox failure;
    qint64 last = pages.lastPage;
    {
        // A loop of the seam from here on: an end (a signal, the logout) ends the progress, and the
        // walk, which the answers' waits would otherwise carry on unseen, stops at its next page.
        const QModalLoops::Scope seam(progress.get());
        // The seam ends a dialog by rejecting it (the progress hides on its own at its maximum).
        bool rejected = false;
        QObject::connect(progress.get(), &QDialog::rejected, progress.get(), [&rejected] { rejected = true; });
        const auto ended = [&rejected] { return rejected || QModalLoops::ending(); };
        for (qint64 i = 0; i <= last; ++i) {
            if (ended()) {
                walk = QExportWalk::Cancelled;
                break;
            }
            progress->setValue(clamped(i));
            if (pages.progress)
                pages.progress(progress.get(), clamped(i));
            const QPageStep step = pages.read(i, &last, &failure);
            if (step != QPageStep::Ok) {
                walk = step == QPageStep::Cancelled ? QExportWalk::Cancelled : QExportWalk::Failed;
                break;
            }
            if (progress->wasCanceled() || ended()) {
                walk = QExportWalk::Cancelled;
                break;
            }
            pages.write(i);
            if (pages.kept && !pages.kept()) {
                walk = QExportWalk::Failed;
                break;
            }
            progress->setMaximum(clamped(last));
        }
    }
    if (QModalLoops::ending()) {
        // Not the user's cancel: no box follows, so the log says what became of the file.
        walk = QExportWalk::Cancelled;
        qWarning("%s", qPrintable(QStringLiteral("Export to %1 canceled: the program ends or the session closes, "
                                                 "the file is not written")
                                      .arg(pages.file)));
    }
    progress.reset();
    if (pages.restore)
        pages.restore(walk);
    if (walk == QExportWalk::Failed && failure)
        failure();
    return walk;
}
