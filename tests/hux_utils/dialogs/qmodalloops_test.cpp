// The loop watch's own rules: endAll goes on at once when nothing is open, ends nested dialogs and
// menus innermost first, one each interval, and waits for a loop of the seam that was ended but has
// not returned yet (a box shown from inside it, or code still running under it).

#include "dialogs/qmodalloops.h"

#include "fakedragloop.h"
#include "qhuxutils.h"

#include "glchildprocess.h"
#include "xvfbserver.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs body from the event loop and the loop until done or 10 s. The last dialog closed would
// otherwise end the loop (and every loop inside it) at once.
bool runInLoop(const std::function<void()>& body, const bool& done)
{
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const auto restore = qScopeGuard([quits] { QGuiApplication::setQuitOnLastWindowClosed(quits); });
    QTimer::singleShot(0, body);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            QCoreApplication::exit(0);
    });
    poll.start(2);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadline.start(10000);
    return QCoreApplication::exec() == 0;
}

} // namespace

TEST(QModalLoops, NothingOpenGoesOnAtOnce)
{
    QObject context;
    bool went = false;
    EXPECT_FALSE(QModalLoops::running());
    QModalLoops::endAll(&context, 10, [&] { went = true; });
    EXPECT_TRUE(went);
}

// Two nested dialogs and a menu over them, each in its own loop through the seam: the modal
// dialogs go first (the inner one first), then the menu, one a round; and only once the outer exec
// has returned does the end go on.
TEST(QModalLoops, NestedLoopsEndOneARoundAndTheEndWaitsForTheOuterReturn)
{
    QObject context;
    QStringList order;
    bool returned = false;
    bool went = false;
    bool wentAfterReturn = false;
    QDialog outer;
    outer.setObjectName("outer");
    QDialog inner(&outer);
    inner.setObjectName("inner");
    QMenu menu(&inner);
    menu.setObjectName("menu");
    menu.addAction("One");
    ASSERT_TRUE(runInLoop(
        [&] {
            QTimer::singleShot(0, &inner, [&] {
                QTimer::singleShot(0, &menu, [&] {
                    QTimer::singleShot(0, &context, [&] {
                        QModalLoops::endAll(
                            &context, 5,
                            [&] {
                                went = true;
                                wentAfterReturn = returned;
                            },
                            [&](QWidget* widget) { order << widget->objectName(); });
                    });
                    QModalLoops::execMenu(&menu, QPoint(10, 10));
                });
                QModalLoops::execDialog(&inner);
            });
            QModalLoops::execDialog(&outer);
            returned = true;
        },
        went));
    EXPECT_EQ(order, (QStringList { "inner", "outer", "menu" }));
    EXPECT_TRUE(wentAfterReturn) << "went on before the outer loop returned";
    EXPECT_FALSE(QModalLoops::running());
}

// A box of the seam ended while the code that ended it still runs a wait of its own inside the box's
// loop: the box is hidden at once, yet nothing goes on until its exec has returned. Then a second box
// the same view shows at once is ended too, in a later round.
TEST(QModalLoops, AnEndedLoopThatHasNotReturnedHoldsTheEnd)
{
    QObject context;
    QWidget view;
    bool returned = false;
    bool went = false;
    bool wentAfterReturn = false;
    QMessageBox::StandardButton second = QMessageBox::NoButton;
    QTimer::singleShot(20, &context, [&] {
        QModalLoops::endAll(&context, 5, [&] {
            went = true;
            wentAfterReturn = returned;
        });
        QEventLoop wait;
        QTimer::singleShot(60, &wait, &QEventLoop::quit);
        wait.exec();
    });
    ASSERT_TRUE(runInLoop(
        [&] {
            QHuxUtils::showMessage(QMessageBox::Question, &view, "Hux", "First?", QMessageBox::Ok | QMessageBox::Cancel);
            second = QHuxUtils::showMessage(QMessageBox::Information, &view, "Hux", "Second");
            returned = true;
        },
        went));
    EXPECT_TRUE(wentAfterReturn) << "went on while the first box's exec was still running";
    EXPECT_EQ(second, QMessageBox::Cancel) << "ended by the program, no button clicked";
}

TEST(QModalLoops, AContextGoneFirstCallsNothing)
{
    bool went = false;
    bool done = false;
    QDialog dialog;
    auto* context = new QObject;
    QTimer::singleShot(10, &dialog, [&] {
        QModalLoops::endAll(context, 5, [&] { went = true; });
        delete context;
        QTimer::singleShot(50, [&] { done = true; });
    });
    ASSERT_TRUE(runInLoop([&] { QModalLoops::execDialog(&dialog); }, done));
    EXPECT_FALSE(went);
}

// A pause of the seam is a loop the end knows: ended at the end's first round (false), and the end
// goes on only once the pause has returned. While the end runs, a new pause returns false at once;
// once it is done, pauses wait again.
TEST(QModalLoops, APauseEndsAtTheEndAndHoldsItUntilItReturns)
{
    QObject context;
    QObject owner;
    bool went = false;
    bool wentAfterReturn = false;
    bool returned = false;
    bool waited = true;
    bool during = true;
    ASSERT_TRUE(runInLoop(
        [&] {
            QTimer::singleShot(0, &context, [&] {
                QModalLoops::endAll(&context, 5, [&] {
                    went = true;
                    wentAfterReturn = returned;
                });
                EXPECT_TRUE(QModalLoops::ending());
                during = QModalLoops::wait(&owner, 10000);
            });
            // Ten seconds unless ended: the end's first round ends it.
            waited = QModalLoops::wait(&owner, 10000);
            returned = true;
        },
        went));
    EXPECT_FALSE(waited);
    EXPECT_FALSE(during) << "a pause begun while the end runs";
    EXPECT_TRUE(wentAfterReturn) << "went on before the pause returned";
    EXPECT_FALSE(QModalLoops::ending());
    EXPECT_FALSE(QModalLoops::running());
}

// A pause whose owner goes returns false at once; one that runs out returns true.
TEST(QModalLoops, APauseEndsWhenItsOwnerGoes)
{
    auto* owner = new QObject;
    QTimer::singleShot(0, [owner] { delete owner; });
    EXPECT_FALSE(QModalLoops::wait(owner, 10000));
    QObject kept;
    EXPECT_TRUE(QModalLoops::wait(&kept, 1));
    EXPECT_FALSE(QModalLoops::running());
}

// An end whose context goes before its next round leaves nothing ending.
TEST(QModalLoops, AnEndWhoseContextWentIsNotEndingAnyMore)
{
    QDialog dialog;
    bool done = false;
    bool endingAfter = true;
    auto* context = new QObject;
    QTimer::singleShot(10, &dialog, [&] {
        QModalLoops::endAll(context, 5, [] {});
        delete context;
        endingAfter = QModalLoops::ending();
        QTimer::singleShot(20, [&] { done = true; });
    });
    ASSERT_TRUE(runInLoop([&] { QModalLoops::execDialog(&dialog); }, done));
    EXPECT_FALSE(endingAfter);
}

// A drag of the seam started from a view inside a dialog: the end cancels the drag first (once, by
// its source) and the dialog next, and goes on only once both loops have returned. With its source
// deleted meanwhile, the drag is cancelled all the same.
TEST(QModalLoops, ADragOfTheSeamIsEndedFirstAndHoldsTheEndUntilItReturns)
{
    for (const bool sourceGoes : { false, true }) {
        SCOPED_TRACE(sourceGoes ? "source deleted under the drag" : "source kept");
        FakeDragLoop fake;
        QObject context;
        QStringList order;
        bool went = false;
        bool dragReturned = false;
        bool runningInDrag = false;
        bool wentAfterReturn = false;
        QDialog outer;
        outer.setObjectName("outer");
        QPointer<QWidget> source = new QWidget(&outer);
        source->setObjectName("source");
        ASSERT_TRUE(runInLoop(
            [&] {
                QTimer::singleShot(0, &outer, [&] {
                    QTimer::singleShot(0, &context, [&] {
                        runningInDrag = QModalLoops::running() && QModalLoops::innermost() == source;
                        if (sourceGoes)
                            delete source;
                        QModalLoops::endAll(
                            &context, 5,
                            [&] {
                                went = true;
                                wentAfterReturn = dragReturned;
                            },
                            [&](QWidget* widget) { order << widget->objectName(); });
                    });
                    auto* drag = new QDrag(source);
                    QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction);
                    dragReturned = true;
                });
                QModalLoops::execDialog(&outer);
            },
            went));
        EXPECT_TRUE(runningInDrag) << "the drag's source is the innermost loop while it runs";
        EXPECT_EQ(fake.cancels, 1);
        EXPECT_EQ(order, sourceGoes ? QStringList { "outer" } : (QStringList { "source", "outer" }));
        EXPECT_TRUE(wentAfterReturn) << "went on before the drag returned";
        EXPECT_FALSE(QModalLoops::running());
    }
}

// With no runner set the drag is Qt's own; on the offscreen platform it returns at once, and a drag
// that is not running is not a loop.
TEST(QModalLoops, QtsOwnDragLeavesNothingRunning)
{
    // The suite runs offscreen; the X11 drag runs in a child of its own (below).
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
    QWidget source;
    auto* drag = new QDrag(&source);
    drag->setMimeData(new QMimeData);
    QModalLoops::execDrag(drag, Qt::CopyAction);
    EXPECT_FALSE(QModalLoops::running());
}

// Qt's own drag where the platform runs one (X11: its loop runs until the drop or QDrag::cancel): the
// end cancels it and goes on once it has returned. Run by the row below in a child on Xvfb.
TEST(QModalLoopsX11Child, DISABLED_QtsOwnDragIsCancelledByTheEnd)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    QObject context;
    bool went = false;
    bool returned = false;
    QWidget source;
    source.setObjectName("source");
    source.show();
    ASSERT_TRUE(runInLoop(
        [&] {
            QTimer::singleShot(50, &context, [&] {
                QModalLoops::endAll(&context, 5, [&] { went = returned; });
            });
            auto* drag = new QDrag(&source);
            drag->setMimeData(new QMimeData);
            QModalLoops::execDrag(drag, Qt::CopyAction);
            returned = true;
        },
        went));
    EXPECT_TRUE(went) << "went on before the drag returned";
    EXPECT_FALSE(QModalLoops::running());
}

TEST(QModalLoops, QtsOwnDragUnderX11IsCancelledByTheEnd)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    QProcessEnvironment env = xvfb.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const GlChildResult child = runGlChild(env, QStringLiteral("QModalLoopsX11Child.*"), 120000);
    EXPECT_TRUE(child.passed(1)) << child.report().constData();
}

namespace {

// What a view that leaves the screen may be running: each row opens its loops over the view, calls
// leave from the innermost one and says whether its own loop came back ended.
struct LeavingRow
{
    const char* what;
    std::function<bool(QWidget* view, const std::function<void()>& leave)> run;
    QStringList ended;
};

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

} // namespace

// A view leaving the screen under its own loops: each is ended, innermost first (a loop begun inside
// the view's first is ended too, wherever its widget lives), and the view goes only after the
// outermost has returned and the code after it has run; the menus and dialogs on the stack are
// freed once, by their own scopes.
TEST(QModalLoops, AViewThatLeavesGoesOnlyAfterItsLoopsHaveEndedAndReturned)
{
    const LeavingRow rows[] = {
        { "a menu on the stack",
            [](QWidget* view, const std::function<void()>& leave) {
                QMenu menu(view);
                menu.setObjectName("menu");
                menu.addAction("One");
                QTimer::singleShot(0, leave);
                return QModalLoops::execMenu(&menu, QPoint(10, 10)) == nullptr;
            },
            { "menu" } },
        { "a dialog on the stack, its own menu open over it",
            [](QWidget* view, const std::function<void()>& leave) {
                QDialog dialog(view);
                dialog.setObjectName("dialog");
                QTimer::singleShot(0, &dialog, [&dialog, leave] {
                    QMenu menu(&dialog);
                    menu.setObjectName("menu");
                    menu.addAction("One");
                    QTimer::singleShot(0, leave);
                    QModalLoops::execMenu(&menu, QPoint(10, 10));
                });
                return QModalLoops::execDialog(&dialog) == QDialog::Rejected;
            },
            { "menu", "dialog" } },
        // (The box's showing closes the menu; its loop returns once the box's has.)
        { "a box of the menu's entry, and a dialog without a parent opened inside it",
            [](QWidget* view, const std::function<void()>& leave) {
                QMenu menu(view);
                menu.setObjectName("menu");
                menu.addAction("One");
                QTimer::singleShot(0, &menu, [view, leave] {
                    QTimer::singleShot(0, [leave] {
                        QDialog lone;
                        lone.setObjectName("lone");
                        QTimer::singleShot(0, leave);
                        QModalLoops::execDialog(&lone);
                    });
                    QHuxUtils::showMessage(QMessageBox::Question, view, "Hux", "Sure?", QMessageBox::Ok | QMessageBox::Cancel);
                });
                return QModalLoops::execMenu(&menu, QPoint(10, 10)) == nullptr;
            },
            { "lone", "QMessageBox" } },
        { "a pause the view owns",
            [](QWidget* view, const std::function<void()>& leave) {
                QTimer::singleShot(0, leave);
                return !QModalLoops::wait(view, 10000);
            },
            {} },
        { "a drag from a child of the view",
            [](QWidget* view, const std::function<void()>& leave) {
                FakeDragLoop fake;
                auto* source = new QWidget(view);
                source->setObjectName("source");
                QTimer::singleShot(0, leave);
                QModalLoops::execDrag(new QDrag(source), Qt::CopyAction);
                return fake.cancels == 1;
            },
            { "source" } },
        { "a modal dialog other code runs",
            [](QWidget* view, const std::function<void()>& leave) {
                QDialog dialog(view);
                dialog.setObjectName("own");
                QTimer::singleShot(0, leave);
                return dialog.exec() == QDialog::Rejected;
            },
            { "own" } },
    };
    for (const LeavingRow& row : rows) {
        SCOPED_TRACE(row.what);
        QPointer<QWidget> view = new QWidget;
        view->setObjectName("view");
        QWidget sibling;
        QStringList ended;
        bool endedLoop = false;
        bool runsInside = false;
        bool runsForSibling = true;
        bool aliveAtReturn = false;
        bool done = false;
        ASSERT_TRUE(runInLoop(
            [&] {
                endedLoop = row.run(view, [&] {
                    runsInside = QModalLoops::runsLoop(view);
                    runsForSibling = QModalLoops::runsLoop(&sibling);
                    QModalLoops::deleteAfterLoops(view, 5, [&](QWidget* widget) { ended << nameOf(widget); });
                });
                aliveAtReturn = view;
                QTimer::singleShot(30, [&] { done = true; });
            },
            done));
        EXPECT_TRUE(runsInside);
        EXPECT_FALSE(runsForSibling);
        EXPECT_TRUE(endedLoop) << "its loop came back by the end";
        EXPECT_EQ(ended, row.ended);
        EXPECT_TRUE(aliveAtReturn) << "deleted under its own loop";
        EXPECT_FALSE(view) << "never deleted";
        EXPECT_FALSE(QModalLoops::running());
        delete view.data();
    }
}

// Only the leaving view's loops end: the dialog of another window that its menu runs inside stays
// open, and the view goes while that dialog still runs. Nothing running, it goes at the next turn.
TEST(QModalLoops, ALeavingViewEndsOnlyItsOwnLoops)
{
    QPointer<QWidget> view = new QWidget;
    QDialog other;
    other.setObjectName("other");
    QStringList ended;
    bool otherOpenAfterTheView = false;
    bool done = false;
    ASSERT_TRUE(runInLoop(
        [&] {
            QTimer::singleShot(0, &other, [&] {
                QMenu menu(view);
                menu.setObjectName("menu");
                menu.addAction("One");
                QTimer::singleShot(0, [&] {
                    QModalLoops::deleteAfterLoops(view, 5, [&](QWidget* widget) { ended << nameOf(widget); });
                });
                QModalLoops::execMenu(&menu, QPoint(10, 10));
                QTimer::singleShot(30, &other, [&] {
                    otherOpenAfterTheView = !view && other.isVisible();
                    other.reject();
                });
            });
            QModalLoops::execDialog(&other);
            done = true;
        },
        done));
    EXPECT_EQ(ended, QStringList { "menu" });
    EXPECT_TRUE(otherOpenAfterTheView);

    QPointer<QWidget> idle = new QWidget;
    EXPECT_FALSE(QModalLoops::runsLoop(idle));
    QModalLoops::deleteAfterLoops(idle, 5);
    EXPECT_TRUE(idle) << "deleted at once, maybe under its caller";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(idle);
}
