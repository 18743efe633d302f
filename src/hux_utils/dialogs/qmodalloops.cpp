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

#include <QtCore/QSet>

#include <algorithm>
#include <memory>
#include <utility>

namespace QModalLoops {

namespace {

// Every loop of the seam gets a number at its start, later ones higher: a loop that began after
// another while that one runs is nested inside it (GUI thread only).
quint64 nextNumber()
{
    static quint64 numbers = 0;
    return ++numbers;
}

// The seam's loops now running, innermost last: the widget (kept by pointer too, as a view deleted
// under its loop takes a menu on the stack with it) and the loop's number.
struct Loop
{
    const QWidget* widget;
    QPointer<const QWidget> alive;
    quint64 number;
};
QList<Loop>& seamLoops()
{
    static QList<Loop> loops;
    return loops;
}

int loopIndex(const QWidget* widget)
{
    const QList<Loop>& loops = seamLoops();
    for (int i = loops.size() - 1; i >= 0; --i)
        if (loops.at(i).widget == widget)
            return i;
    return -1;
}

// The drags of the seam now running, innermost last: the source they are ended by, how many loops of
// the seam ran outside each when it began, whether it was cancelled already, and its number.
struct Drag
{
    QPointer<QWidget> source;
    int outside;
    bool cancelled;
    quint64 number;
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

// The pauses now running, innermost last, with their owners and numbers (GUI thread only).
struct Paused
{
    QEventLoop* loop;
    QPointer<QObject> owner;
    quint64 number;
};
QList<Paused>& pauses()
{
    static QList<Paused> loops;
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
    for (const Paused& pause : qAsConst(pauses()))
        pause.loop->exit(1);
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

// Whether object is the widget or lies inside it (a window made with a parent inside it too).
bool within(const QObject* object, const QWidget* widget)
{
    for (; object; object = object->parent())
        if (object == widget)
            return true;
    return false;
}

// The lowest number of a loop of the seam that runs for the widget (its own, a pause by its owner, a
// drag by its source); 0 for none.
quint64 firstLoopFor(const QWidget* widget)
{
    quint64 first = 0;
    const auto take = [&first](quint64 number) { first = first == 0 ? number : qMin(first, number); };
    for (const Loop& loop : qAsConst(seamLoops()))
        if (within(loop.alive.data(), widget))
            take(loop.number);
    for (const Paused& pause : qAsConst(pauses()))
        if (within(pause.owner.data(), widget))
            take(pause.number);
    for (const Drag& drag : qAsConst(drags()))
        if (within(drag.source.data(), widget))
            take(drag.number);
    return first;
}

// An open modal dialog or popup inside the widget that no loop of the seam runs (known only while open).
QWidget* openOutsideTheSeam(const QWidget* widget)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (window->isModal() || window->windowType() == Qt::Popup) && loopIndex(window) < 0
            && within(window, widget))
            return window;
    return nullptr;
}

struct Retiring
{
    QPointer<QWidget> widget;
    int intervalMs;
    std::function<void(QWidget*)> ended;
    // The loops of the seam ended already, by their numbers.
    QSet<quint64> done;
};

void retireStep(const std::shared_ptr<Retiring>& r)
{
    QWidget* widget = r->widget;
    if (!widget)
        return;
    const quint64 first = firstLoopFor(widget);
    // A pause returns once the code around it is back in its loop, as at the end of all loops.
    for (const Paused& pause : qAsConst(pauses()))
        if (first != 0 && pause.number >= first)
            pause.loop->exit(1);
    QWidget* next = openOutsideTheSeam(widget);
    bool drag = false;
    if (!next && first != 0) {
        // The innermost not yet ended of the loops that began inside the widget's first: each of them
        // returns before that one can.
        quint64 innermost = 0;
        for (const Loop& loop : qAsConst(seamLoops())) {
            if (loop.number >= first && loop.number > innermost && loop.alive && !r->done.contains(loop.number)) {
                innermost = loop.number;
                next = const_cast<QWidget*>(loop.alive.data());
                drag = false;
            }
        }
        // Qt runs one drag at a time: only the innermost can be cancelled.
        if (!drags().isEmpty()) {
            const Drag& running = drags().last();
            if (running.number >= first && running.number > innermost && running.source && !running.cancelled) {
                next = running.source;
                drag = true;
            }
        }
        if (next && !drag)
            r->done.insert(innermost);
    }
    if (next) {
        if (r->ended)
            r->ended(next);
        if (drag)
            cancelDrag();
        else if (auto* dialog = qobject_cast<QDialog*>(next))
            dialog->reject();
        else
            next->close();
    } else if (first == 0) {
        // Nothing runs for it any more; a loop ended in an earlier round had a turn of the event
        // loop to return.
        widget->deleteLater();
        return;
    }
    QTimer::singleShot(r->intervalMs, widget, [r] { retireStep(r); });
}

} // namespace

Scope::Scope(QWidget* widget)
    : m_number(nextNumber())
{
    seamLoops().append({ widget, QPointer<const QWidget>(widget), m_number });
}

Scope::~Scope()
{
    QList<Loop>& loops = seamLoops();
    for (int i = loops.size() - 1; i >= 0; --i) {
        if (loops.at(i).number == m_number) {
            loops.removeAt(i);
            return;
        }
    }
}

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
    drags().append({ qobject_cast<QWidget*>(drag->source()), int(seamLoops().size()), false, nextNumber() });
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
    const quint64 number = nextNumber();
    pauses().append({ &d->loop, d->owner, number });
    const int code = d->loop.exec();
    QList<Paused>& running = pauses();
    for (int i = running.size() - 1; i >= 0; --i) {
        if (running.at(i).number == number) {
            running.removeAt(i);
            break;
        }
    }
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

namespace {
bool g_programClosing = false;
} // namespace

void setProgramClosing(bool closing) { g_programClosing = closing; }

bool programClosing() { return g_programClosing; }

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
        const bool inside = open && loopIndex(open) >= drag.outside;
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

bool runsLoop(const QWidget* widget) { return widget && (firstLoopFor(widget) != 0 || openOutsideTheSeam(widget)); }

void deleteAfterLoops(QWidget* widget, int intervalMs, std::function<void(QWidget*)> ended)
{
    if (!widget)
        return;
    auto retiring = std::make_shared<Retiring>();
    retiring->widget = widget;
    retiring->intervalMs = intervalMs;
    retiring->ended = std::move(ended);
    if (!runsLoop(widget)) {
        widget->deleteLater();
        return;
    }
    // The first round too from the event loop: a dialog's end runs its slots, which the caller's
    // own work (a grid's rebuild) must not see half done.
    QTimer::singleShot(0, widget, [retiring] { retireStep(retiring); });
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
