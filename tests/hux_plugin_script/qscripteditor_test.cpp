#include "edit/qscripttextedit.h"
#include "editor/qscripteditor.h"
#include "manager/qscriptmanagerview.h"
#include "messagecapture.h"
#include "quillpadtestkit.h"
#include "ui_qscripteditor.h"
#include "ui_qscriptmanagerview.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtScript/QScriptEngine>
#include <QtScriptTools/QScriptEngineDebugger>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>

#include <functional>

#include <gtest/gtest.h>

namespace {

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scripts = hux.addScriptManager();
        scripts->texts.insert(QStringLiteral("door"), QStringLiteral("opened = true;"));
        editor = std::make_unique<QScriptEditor>(&hux, QString(), nullptr, nullptr, QContextData());
    }
    void setText(const QString& text) { editor->form()->scriptEdit->setPlainText(text); }
    QScriptValue global(const char* name)
    {
        return editor->engine()->globalObject().property(QLatin1String(name));
    }

    QuillpadHux hux;
    FakeScriptManager* scripts = nullptr;
    std::unique_ptr<QScriptEditor> editor;
};

TEST_F(EditorFixture, ANewEditorAsksForANameAndRunsTheTextEvenWhenCancelled)
{
    setText(QStringLiteral("ran = 41 + 1;"));
    ModalAnswers answers;
    answers.cancel();
    editor->form()->executeButton->clicked();
    EXPECT_EQ(answers.prompts, QStringList { QStringLiteral("Save as:|") });
    EXPECT_EQ(global("ran").toInt32(), 42);
    EXPECT_EQ(scripts->texts.size(), 1);
    EXPECT_TRUE(editor->scriptName().isEmpty());
    EXPECT_TRUE(answers.boxes.isEmpty());
}

TEST_F(EditorFixture, ALoadedScriptIsStoredBeforeItRuns)
{
    editor->loadScript(QStringLiteral("door"));
    EXPECT_EQ(editor->form()->scriptEdit->toPlainText(), QStringLiteral("opened = true;"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("door - Javascript editor"));
    setText(QStringLiteral("opened = 'twice';"));
    ModalAnswers answers;
    editor->executeScript();
    EXPECT_TRUE(answers.prompts.isEmpty());
    EXPECT_EQ(scripts->texts.value(QStringLiteral("door")), QStringLiteral("opened = 'twice';"));
    EXPECT_EQ(global("opened").toString(), QStringLiteral("twice"));
}

TEST_F(EditorFixture, AVanishedNameAsksWithTheOldOne)
{
    editor->loadScript(QStringLiteral("door"));
    scripts->texts.clear();
    ModalAnswers answers;
    answers.text(QStringLiteral("gate"));
    editor->executeScript();
    EXPECT_EQ(answers.prompts, QStringList { QStringLiteral("Save as:|door") });
    EXPECT_EQ(scripts->texts.value(QStringLiteral("gate")), QStringLiteral("opened = true;"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("gate - Javascript editor"));
}

TEST_F(EditorFixture, AnExceptionOnLineThreeEndsTheBoxWithItsLine)
{
    setText(QStringLiteral("var a = 1;\na = 2;\nthrow \"x\";"));
    ModalAnswers answers;
    answers.text(QStringLiteral("door"));
    editor->executeScript();
    ASSERT_EQ(answers.boxes.size(), 1);
    EXPECT_TRUE(answers.boxes.at(0).startsWith(QLatin1String("Error!: ")))
        << answers.boxes.at(0).toStdString();
    EXPECT_TRUE(answers.boxes.at(0).endsWith(QLatin1String(" in line: 3")))
        << answers.boxes.at(0).toStdString();
    EXPECT_EQ(
        scripts->texts.value(QStringLiteral("door")), QStringLiteral("var a = 1;\na = 2;\nthrow \"x\";"));
}

TEST_F(EditorFixture, TheErrorBoxCopiesItsTextOnTheCopyKey)
{
    editor->loadScript(QStringLiteral("door"));
    setText(QStringLiteral("\n\nthrow 'copied';"));
    QGuiApplication::clipboard()->clear();
    ModalAnswers answers;
    answers.then([](QWidget* box) {
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        qobject_cast<QDialog*>(box)->accept();
    });
    editor->executeScript();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied in line: 3"));
}

TEST_F(EditorFixture, EveryActionReplacesThePreparedEngine)
{
    ASSERT_FALSE(scripts->prepared.isEmpty());
    EXPECT_EQ(scripts->prepared.last(), editor->engine());
    const int made = scripts->prepared.size();
    // The allocator may give the successor the freed engine's address: the old one is known gone
    // by its guard, not by a different pointer.
    QPointer<QScriptEngine> first = editor->engine();
    editor->loadScript(QStringLiteral("door"));
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(editor->engine(), nullptr);
    EXPECT_EQ(scripts->prepared.size(), made + 1);
    editor->stopScript();
    EXPECT_EQ(scripts->prepared.size(), made + 2);
    EXPECT_EQ(scripts->prepared.last(), editor->engine());
}

TEST_F(EditorFixture, TheLoginDecidesTitleAndWhetherAnythingCanBeUsed)
{
    editor->loadScript(QStringLiteral("door"));
    hux.adminService.logOut();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Read only. Administrator must be logged in."));
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_FALSE(editor->managerView()->isEnabled());
    hux.adminService.logIn(QString());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("door - Javascript editor"));
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_TRUE(editor->managerView()->isEnabled());
}

TEST(Editor, StartsReadOnlyWithoutTheAdministratorAndWithAnEmptyNameWithIt)
{
    QuillpadHux hux;
    hux.addScriptManager();
    hux.adminService.loggedIn = false;
    QScriptEditor readOnly(&hux, QString(), nullptr, nullptr, QContextData());
    EXPECT_EQ(readOnly.windowTitle(), QStringLiteral("Read only. Administrator must be logged in."));
    EXPECT_FALSE(readOnly.isEnabled());
    hux.adminService.loggedIn = true;
    QScriptEditor editor(&hux, QString(), nullptr, nullptr, QContextData());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral(" - Javascript editor"));
}

TEST_F(EditorFixture, LosingTheConnectionEmptiesRenamesAndHidesTheWindow)
{
    editor->loadScript(QStringLiteral("door"));
    editor->show();
    hux.connectionService.disconnect();
    EXPECT_TRUE(editor->form()->scriptEdit->toPlainText().isEmpty());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Script Editor"));
    EXPECT_TRUE(editor->scriptName().isEmpty());
    EXPECT_FALSE(editor->isVisible());
    hux.connectionService.connect(QString(), QString());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(EditorFixture, TheStatusLineFollowsTheCursorFromOneAndOne)
{
    EXPECT_EQ(editor->form()->lineNumLabel->text(), QStringLiteral("1"));
    EXPECT_EQ(editor->form()->colNumLabel->text(), QStringLiteral("1"));
    setText(QStringLiteral("var a;\nvar bc;"));
    QTextCursor cursor = editor->form()->scriptEdit->textCursor();
    cursor.setPosition(11);
    editor->form()->scriptEdit->setTextCursor(cursor);
    EXPECT_EQ(editor->form()->lineNumLabel->text(), QStringLiteral("2"));
    EXPECT_EQ(editor->form()->colNumLabel->text(), QStringLiteral("5"));
}

TEST(Editor, OnTopIsForTheWindowOnly)
{
    QuillpadHux hux;
    hux.addScriptManager();
    QWidget host;
    QScriptEditor view(&hux, QStringLiteral("scriptEditor"), nullptr, nullptr, QContextData(), &host);
    EXPECT_FALSE(view.form()->onTopButton->isEnabled());
    QScriptEditor window(&hux, QString(), nullptr, nullptr, QContextData());
    window.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.form()->onTopButton->isEnabled());
    EXPECT_TRUE(window.form()->onTopButton->isChecked());
    window.form()->onTopButton->click();
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    window.form()->onTopButton->click();
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

// The plugin keeps its editor window on top. The manager, a plain top-level window that blocks the
// editor while it is up, must come up on top as well on every opening, or it opens under the editor
// out of sight; each opening lists the store afresh and its choice reaches the editor.
TEST_F(EditorFixture, EveryOpeningOfTheManagerIsAboveTheEditorAndLoadsItsChoice)
{
    scripts->texts.insert(QStringLiteral("blue"), QStringLiteral("gui.log(\"blue\");"));
    editor->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    editor->show();
    QScriptManagerView* manager = editor->managerView();
    QListWidget* list = manager->form()->listWidget;
    for (const auto& [row, name] : { std::pair { 0, "blue" }, std::pair { 1, "door" } }) {
        emit editor->form()->managerButton->released();
        ASSERT_TRUE(manager->isVisible()) << name;
        EXPECT_TRUE(manager->windowFlags() & Qt::WindowStaysOnTopHint) << name;
        EXPECT_EQ(manager->windowModality(), Qt::WindowModal);
        ASSERT_EQ(list->count(), 2) << name;
        list->setCurrentRow(row);
        emit manager->form()->editButton->released();
        EXPECT_FALSE(manager->isVisible()) << name;
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("%1 - Javascript editor").arg(name));
        EXPECT_EQ(editor->form()->scriptEdit->toPlainText(), scripts->texts.value(name)) << name;
    }
    // Taken off the top, the editor opens a manager that is not kept on top either.
    editor->form()->onTopButton->click();
    emit editor->form()->managerButton->released();
    ASSERT_TRUE(manager->isVisible());
    EXPECT_FALSE(manager->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The assertion's text names the source file, no line of it.
TEST(Editor, WithoutAScriptManagerItSaysSoAndStillEdits)
{
    QuillpadHux hux;
    QtMessageCapture messages;
    QScriptEditor editor(&hux, QString(), nullptr, nullptr, QContextData());
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("Q_ASSERTL(m_scriptManager) qscripteditor") });
    editor.form()->scriptEdit->setPlainText(QStringLiteral("x = 1;"));
    ModalAnswers answers;
    answers.text(QStringLiteral("door"));
    editor.executeScript();
    EXPECT_EQ(editor.engine()->globalObject().property(QStringLiteral("x")).toInt32(), 1);
}

TEST_F(EditorFixture, TheDebuggerStopsBeforeTheFirstStatementAndALoadEndsIt)
{
    setText(QStringLiteral("ran = true;"));
    editor->show();
    bool stoppedBeforeRunning = false;
    bool suspended = false;
    // Polled from the debugger's own loop until the run is held.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, editor.get(), [&] {
        // Continue is offered only while the debugger holds the run.
        if (!editor->isRunning()
            || !editor->debugger()->action(QScriptEngineDebugger::ContinueAction)->isEnabled())
            return;
        poll.stop();
        suspended = true;
        stoppedBeforeRunning = !editor->engine()->globalObject().property(QStringLiteral("ran")).isValid();
        editor->loadScript(QStringLiteral("door"));
    });
    poll.start(0);
    ModalAnswers answers;
    editor->debugScript();
    EXPECT_TRUE(suspended);
    EXPECT_TRUE(stoppedBeforeRunning);
    EXPECT_EQ(editor->debugger(), nullptr);
    EXPECT_FALSE(editor->isRunning());
    EXPECT_FALSE(editor->engine()->globalObject().property(QStringLiteral("ran")).isValid());
    EXPECT_EQ(editor->scriptName(), QStringLiteral("door"));
    EXPECT_TRUE(answers.boxes.isEmpty());
    EXPECT_EQ(scripts->calls.filter(QStringLiteral("setScript")).size(), 0);
}

// Whatever stops the editor while the debugger holds a run ends the run and the debugger; the
// engine goes only once the run has returned.
TEST_F(EditorFixture, EveryStopEndsADebugRun)
{
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        { "hide", [this] { editor->hide(); } },
        { "logout", [this] { hux.adminService.logOut(); } },
        { "connection lost", [this] { hux.connectionService.disconnect(); } },
        { "save, cancelled", [this] { editor->saveScript(); } },
    };
    for (const auto& [name, stop] : stops) {
        hux.adminService.logIn(QString());
        hux.connectionService.connect(QString(), QString());
        setText(QStringLiteral("ran = true;"));
        editor->show();
        bool held = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, editor.get(), [&, stop = stop] {
            if (!editor->isRunning()
                || !editor->debugger()->action(QScriptEngineDebugger::ContinueAction)->isEnabled())
                return;
            poll.stop();
            held = true;
            stop();
        });
        poll.start(0);
        ModalAnswers answers;
        answers.cancel();
        editor->debugScript();
        EXPECT_TRUE(held) << name;
        EXPECT_EQ(editor->debugger(), nullptr) << name;
        EXPECT_FALSE(editor->isRunning()) << name;
        EXPECT_FALSE(editor->engine()->globalObject().property(QStringLiteral("ran")).isValid()) << name;
    }
}

TEST_F(EditorFixture, AnEndlessLoopKeepsTheWindowAnsweringAndAbortEndsIt)
{
    editor->loadScript(QStringLiteral("door"));
    setText(QStringLiteral("while (true) {}"));
    editor->show();
    bool answering = false;
    bool executeDisabled = false;
    QTimer::singleShot(0, editor.get(), [&] {
        answering = editor->isRunning() && editor->form()->abortButton->isVisible();
        executeDisabled = !editor->form()->executeButton->isEnabled();
        editor->form()->abortButton->click();
    });
    ModalAnswers answers;
    editor->executeScript();
    EXPECT_TRUE(answering);
    EXPECT_TRUE(executeDisabled);
    EXPECT_EQ(answers.boxes, QStringList { QStringLiteral("Error!: Script aborted by the user.") });
    EXPECT_FALSE(editor->isRunning());
    EXPECT_FALSE(editor->form()->abortButton->isVisible());
    EXPECT_TRUE(editor->form()->executeButton->isEnabled());
}

TEST_F(EditorFixture, HidingTheEditorDuringARunEndsItWithoutABox)
{
    editor->loadScript(QStringLiteral("door"));
    setText(QStringLiteral("while (true) {}"));
    editor->show();
    // Held by a guard, as the successor may take the ended engine's address.
    QPointer<QScriptEngine> running;
    bool ran = false;
    QTimer::singleShot(0, editor.get(), [&] {
        running = editor->engine();
        ran = !running.isNull();
        editor->hide();
    });
    ModalAnswers answers;
    editor->executeScript();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(running.isNull()) << "the run's engine was replaced";
    EXPECT_NE(editor->engine(), nullptr);
    EXPECT_FALSE(editor->isRunning());
    EXPECT_TRUE(answers.boxes.isEmpty());
}

// An editor deleted while its own run processes events (a logout or disconnection that starts
// inside the run may delete its view): the run is aborted and returns, its engine goes then, and
// nothing of the editor is touched afterwards (ASan).
TEST(Editor, DeletedDuringItsOwnRunEndsTheRunAndTouchesNothingAfter)
{
    QuillpadHux hux;
    hux.addScriptManager()->texts.insert(QStringLiteral("door"), QString());
    auto* editor = new QScriptEditor(&hux, QString(), nullptr, nullptr, QContextData());
    editor->loadScript(QStringLiteral("door"));
    editor->form()->scriptEdit->setPlainText(QStringLiteral("while (true) {}"));
    QPointer<QScriptEditor> guard = editor;
    QPointer<QScriptEngine> engine;
    bool running = false;
    QTimer::singleShot(0, [&] {
        running = editor->isRunning();
        engine = editor->engine();
        delete editor;
        EXPECT_FALSE(engine.isNull()) << "the engine went under its own evaluation";
    });
    ModalAnswers answers;
    editor->executeScript();
    EXPECT_TRUE(running);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(engine.isNull()) << "the run's engine outlived it";
    EXPECT_TRUE(answers.boxes.isEmpty());
}

TEST(ShowAction, ShowsTheWindowNormalAndOnlyForAWindow)
{
    QuillpadHux hux;
    hux.addScriptManager();
    QScriptEditor window(&hux, QString(), nullptr, nullptr, QContextData());
    window.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    QObject owner;
    QScriptEditShowAction show(&hux, &window, &owner);
    EXPECT_EQ(show.text(), QStringLiteral("Script editor"));
    EXPECT_FALSE(show.icon().isNull());
    window.showMinimized();
    show.trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    QWidget host;
    QScriptEditor view(&hux, QString(), nullptr, nullptr, QContextData(), &host);
    QScriptEditShowAction inert(&hux, &view, &owner);
    inert.trigger();
    EXPECT_FALSE(view.isVisible());
}

} // namespace
