#pragma once

#include <QtCore/QtGlobal>
#include <QtCore/qnamespace.h>

#include <functional>

class ModalLoopsInterface;
class QAction;
class QDialog;
class QDrag;
class QMenu;
class QObject;
class QPoint;
class QWidget;

// The nested loops of the GUI's modal boxes, dialogs and popup menus. A view deleted while a loop it
// started runs would go on with freed memory once the loop returns, so the closing, a signal, a
// disconnect or the automatic logout first ends them all and goes on only once their loops have
// returned. A loop run through the seam (execDialog, execMenu, a Scope: QViewHooks, showMessage,
// QCmdDialog) is known from its start to its return; a modal dialog or popup menu run by other code
// is known only while it is open, and ended loops get at least one more event-loop turn to return.
namespace QModalLoops {

// Held around one loop of a dialog or menu: it counts as running until the scope ends.
class Scope
{
public:
    explicit Scope(QWidget* widget);
    ~Scope();

private:
    Q_DISABLE_COPY(Scope)
    quint64 m_number;
};

int execDialog(QDialog* dialog);
// execDialog and execMenu for the plugin libraries that link no Hux library (HuxInterface::modalLoops).
ModalLoopsInterface* service();
QAction* execMenu(QMenu* menu, const QPoint& globalPos);

// Runs a drag's loop (QDrag::exec) as a loop of the seam: end and endAll cancel it (QDrag::cancel).
// A drop may delete views, the drag's source too: the caller touches only what it holds by QPointer
// after the return.
Qt::DropAction execDrag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction = Qt::IgnoreAction);

// For tests: what runs a drag's loop and what cancels the running one (null restores QDrag::exec
// and QDrag::cancel; the offscreen platform returns from QDrag::exec at once).
using DragRunner = std::function<Qt::DropAction(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction)>;
void setDragRunner(DragRunner run, std::function<void()> cancel);

// A pause of up to ms in which events go on (a progress paints, answers arrive), held like a loop
// of the seam: true when the time passed; false at once when an endAll ends it or already ends the
// loops, or when owner goes meanwhile (the caller then touches nothing of it).
bool wait(QObject* owner, int ms);

// A pause of the seam without a time limit, for a progress that waits for work done elsewhere (a
// thread): exec runs until finish (true; at once when finish came before), or returns false at once
// when an endAll ends it or already ends the loops, or when owner goes meanwhile.
class Pause
{
public:
    explicit Pause(QObject* owner);
    ~Pause();
    // On the GUI thread (a thread's signal reaches it through a queued connection).
    void finish();
    bool exec();

private:
    Q_DISABLE_COPY(Pause)
    struct Private;
    Private* d;
};

// Whether a loop of the seam (a pause too) runs, or a modal dialog or a popup (a menu, a dialog shown as a popup) is open.
bool running();

// Whether an endAll is still ending loops: code after a loop that returned then starts no box,
// wait or command of its own.
bool ending();

// Whether the program's close has begun (its owner says so, and again false when that owner goes):
// its loops were ended at its start, and nothing ends a notice opened later (showMessage does not
// show one that asks nothing).
void setProgramClosing(bool closing);
bool programClosing();

// The one to end next: the active modal dialog, else the topmost popup (a menu, a dialog shown as a popup, a list), else null; a drag of the
// seam comes first unless that dialog or menu was run through the seam from inside it, and is given
// by its source widget. end cancels such a drag, rejects a dialog and closes the rest.
QWidget* innermost();
void end(QWidget* widget);
// Whether widget is the source of a drag of the seam now running (what innermost gives for a drag).
bool dragSource(const QWidget* widget);

// Ends every drag of the seam, open modal dialog and popup menu, one each interval as innermost gives them (nested
// ones return in turn; one opened meanwhile is ended too), then, once none is open and no loop of the seam runs, calls then:
// at once when none was there, else from a later turn of the event loop, and not at all when
// context went first. ended hears of each one before it is ended.
void endAll(QObject* context, int intervalMs, std::function<void()> then,
    std::function<void(QWidget*)> ended = nullptr);

// Whether a loop runs for the widget: a loop of the seam (a pause by its owner, a drag by its
// source), or an open modal dialog or popup, whose widget is the widget or lies inside it.
bool runsLoop(const QWidget* widget);

// Deletes the widget (deleteLater) once no loop runs for it, for a view that leaves the screen while
// a menu or dialog of its own may be open: ends those loops first, with every loop of the seam that
// began inside them (each returns before they can), innermost first and one each interval, as
// endAll does; a loop of other code that runs inside them is left to return by itself. The caller
// hides the widget; loops of other widgets go on. ended hears of each one before it is ended.
void deleteAfterLoops(QWidget* widget, int intervalMs, std::function<void(QWidget*)> ended = nullptr);

} // namespace QModalLoops
