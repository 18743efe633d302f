#include "dialogs/qmodalloops.h"

#include "interfaces/modalloopsinterface.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <utility>

namespace QModalLoops {

namespace {

// The seam's loops now running, innermost last (GUI thread only).
QList<const QWidget*>& seamLoops()
{
    static QList<const QWidget*> loops;
    return loops;
}

// The drags of the seam now running, innermost last: the source they are ended by, how many loops of
// the seam ran outside each when it began, and whether it was cancelled already (GUI thread only).
struct Drag
{
    QPointer<QWidget> source;
    int outside;
    bool cancelled;
};
QList<Drag>& drags()
{
    static QList<Drag> running;
    return running;
}

DragRunner& dragRunner()
{
    static DragRunner run;
    return run;
}

std::function<void()>& dragCanceller()
{
    static std::function<void()> cancel;
    return cancel;
}

// Cancels the innermost drag of the seam, once.
void cancelDrag()
{
    if (drags().isEmpty() || std::exchange(drags().last().cancelled, true))
        return;
    if (dragCanceller())
        dragCanceller()();
    else
        QDrag::cancel();
}

// The pauses now running (GUI thread only).
QList<QEventLoop*>& pauses()
{
    static QList<QEventLoop*> loops;
    return loops;
}

// The endAll runs not yet done, by their numbers; one whose context went is done too.
struct Ending
{
    int number;
    QPointer<QObject> context;
};
QList<Ending>& endings()
{
    static QList<Ending> runs;
    return runs;
}

void done(int number)
{
    QList<Ending>& runs = endings();
    for (int i = 0; i < runs.size(); ++i) {
        if (runs[i].number == number) {
            runs.removeAt(i);
            return;
        }
    }
}

void step(int number, const QPointer<QObject>& context, int intervalMs, const std::function<void()>& then,
    const std::function<void(QWidget*)>& ended)
{
    if (!context) {
        done(number);
        return;
    }
    // A pause returns once the code around it is back in its loop: at once, or after the box it
    // opened meanwhile is ended below.
    for (QEventLoop* pause : qAsConst(pauses()))
        pause->exit(1);
    if (QWidget* widget = innermost()) {
        if (ended)
            ended(widget);
        end(widget);
    } else if (!drags().isEmpty()) {
        // A drag whose source went meanwhile.
        cancelDrag();
    } else if (!running()) {
        done(number);
        if (then)
            then();
        return;
    }
    QTimer::singleShot(intervalMs, context, [number, context, intervalMs, then, ended] {
        step(number, context, intervalMs, then, ended);
    });
}

} // namespace

Scope::Scope(QWidget* widget)
    : m_widget(widget)
{
    seamLoops().append(widget);
}

Scope::~Scope() { seamLoops().removeOne(m_widget); }

int execDialog(QDialog* dialog)
{
    Scope scope(dialog);
    return dialog->exec();
}

ModalLoopsInterface* service()
{
    class Service : public ModalLoopsInterface
    {
    public:
        int execDialog(QDialog* dialog) override { return QModalLoops::execDialog(dialog); }
        QAction* execMenu(QMenu* menu, const QPoint& globalPos) override
        {
            return QModalLoops::execMenu(menu, globalPos);
        }
    };
    static Service seam;
    return &seam;
}

QAction* execMenu(QMenu* menu, const QPoint& globalPos)
{
    Scope scope(menu);
    return menu->exec(globalPos);
}

Qt::DropAction execDrag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction)
{
    drags().append({ qobject_cast<QWidget*>(drag->source()), int(seamLoops().size()), false });
    const auto leave = qScopeGuard([] { drags().removeLast(); });
    const DragRunner run = dragRunner();
    return run ? run(drag, supported, defaultAction) : drag->exec(supported, defaultAction);
}

void setDragRunner(DragRunner run, std::function<void()> cancel)
{
    dragRunner() = std::move(run);
    dragCanceller() = std::move(cancel);
}

struct Pause::Private
{
    QPointer<QObject> owner;
    QEventLoop loop;
    bool finished = false;
};

Pause::Pause(QObject* owner)
    : d(new Private)
{
    d->owner = owner;
}

Pause::~Pause() { delete d; }

void Pause::finish()
{
    d->finished = true;
    d->loop.exit(0);
}

bool Pause::exec()
{
    if (!d->owner || ending())
        return false;
    if (d->finished)
        return true;
    const QMetaObject::Connection gone
        = QObject::connect(d->owner, &QObject::destroyed, &d->loop, [this] { d->loop.exit(1); });
    pauses().append(&d->loop);
    const int code = d->loop.exec();
    pauses().removeOne(&d->loop);
    QObject::disconnect(gone);
    return code == 0 && d->owner;
}

bool wait(QObject* owner, int ms)
{
    Pause pause(owner);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&pause] { pause.finish(); });
    timer.start(ms);
    return pause.exec();
}

bool running() { return !seamLoops().isEmpty() || !drags().isEmpty() || !pauses().isEmpty() || innermost(); }

bool ending()
{
    for (const Ending& run : qAsConst(endings()))
        if (run.context)
            return true;
    return false;
}

QWidget* innermost()
{
    QWidget* open = QApplication::activeModalWidget();
    // Else the topmost popup: a menu, or any other (a dialog shown as a popup, as quick access, and
    // the list over it), which would outlive the views it acts on.
    if (!qobject_cast<QDialog*>(open) && !qobject_cast<QMenu*>(open))
        open = QApplication::activePopupWidget();
    if (!drags().isEmpty()) {
        // A dialog or menu is inside the drag only when the seam ran it after the drag began (a
        // drop's menu); one the seam does not know is taken as the one the drag was started from.
        const Drag& drag = drags().last();
        const bool inside = open && seamLoops().lastIndexOf(open) >= drag.outside;
        if (!inside && drag.source && !drag.cancelled)
            return drag.source;
    }
    return open;
}

bool dragSource(const QWidget* widget)
{
    return widget && std::any_of(drags().cbegin(), drags().cend(), [widget](const Drag& drag) { return drag.source == widget; });
}

void end(QWidget* widget)
{
    if (widget && !drags().isEmpty() && drags().last().source == widget && !drags().last().cancelled)
        cancelDrag();
    else if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
    else if (widget)
        widget->close();
}

void endAll(QObject* context, int intervalMs, std::function<void()> then, std::function<void(QWidget*)> ended)
{
    static int numbers = 0;
    const int number = ++numbers;
    // A run whose context went before its next round never comes back to say it is done.
    QList<Ending>& runs = endings();
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Ending& run) { return !run.context; }), runs.end());
    runs.append({ number, QPointer<QObject>(context) });
    step(number, QPointer<QObject>(context), intervalMs, then, ended);
}

} // namespace QModalLoops
