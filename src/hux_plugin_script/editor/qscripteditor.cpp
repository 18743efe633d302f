#include "editor/qscripteditor.h"

#include "edit/qscripttextedit.h"
#include "interfaces/admininterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/huxscriptmanagerinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/modalloopsinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "manager/qscriptmanagerview.h"
#include "qscriptengineprime.h"
#include "qscriptmodal.h"
#include "qscriptrun.h"
#include "ui_qscripteditor.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtScript/QScriptEngine>
#include <QtScriptTools/QScriptEngineDebugger>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>

namespace {

// The first debugger attached in the process leaves a small block of Qt Script's for the process's
// life, as the first engine does (qscriptengineprime.h): that one attach is made with the leak
// checker looking away, on an engine of its own.
void primeScriptDebugger()
{
#ifdef HUX_SCRIPT_LSAN
    static std::once_flag once;
    std::call_once(once, [] {
        __lsan::ScopedDisabler away;
        QScriptEngine engine;
        QScriptEngineDebugger debugger;
        debugger.attachTo(&engine);
        debugger.detach();
    });
#endif
}

// The editor's warning box. Qt's boxes copy their text on the copy key only on Windows; this one
// does here too, so that an operator can paste an exception's text and line.
class CopyingMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(text());
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

void warningBox(ModalLoopsInterface* loops, QWidget* parent, const QString& title, const QString& text)
{
    QScriptModal::box(loops, new CopyingMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent));
}

} // namespace

HuxScriptManagerInterface* findScriptManager(HuxInterface* app)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    QObject* object = plugins ? plugins->object(QStringLiteral("ScriptCore")) : nullptr;
    if (!object)
        return nullptr;
    return static_cast<HuxScriptManagerInterface*>(object->qt_metacast(HuxScriptManagerInterface_iid));
}

QScriptEditor::QScriptEditor(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& parameters, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::QScriptEditorClass>())
    , m_app(app)
    , m_loops(app ? app->modalLoops() : nullptr)
{
    Q_UNUSED(viewName);
    Q_UNUSED(parameters);
    // The view keeps no state of its own.
    delete localSettings;
    delete globalSettings;
    m_ui->setupUi(this);
    m_ui->abortButton->setVisible(false);

    m_scriptManager = findScriptManager(app);
    if (!m_scriptManager)
        qWarning("Q_ASSERTL(m_scriptManager) qscripteditor");
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    m_managerView = new QScriptManagerView(m_scriptManager, icons, this);
    m_managerView->hide();
    m_managerView->setModalLoops(m_loops);
    m_ui->scriptEdit->setIcons(icons);
    m_ui->scriptEdit->setModalLoops(m_loops);

    connect(m_ui->managerButton, &QToolButton::released, m_managerView, &QScriptManagerView::showManager);
    connect(m_ui->saveButton, &QToolButton::clicked, this, &QScriptEditor::saveScript);
    connect(m_ui->executeButton, &QToolButton::clicked, this, &QScriptEditor::executeScript);
    connect(m_ui->debugButton, &QToolButton::clicked, this, &QScriptEditor::debugScript);
    connect(m_ui->abortButton, &QToolButton::clicked, this, &QScriptEditor::abortScript);
    connect(m_ui->onTopButton, &QToolButton::clicked, this, &QScriptEditor::setOnTop);
    connect(m_ui->undoButton, &QToolButton::clicked, m_ui->scriptEdit, &QPlainTextEdit::undo);
    connect(m_ui->redoButton, &QToolButton::clicked, m_ui->scriptEdit, &QPlainTextEdit::redo);
    connect(m_ui->cutButton, &QToolButton::clicked, m_ui->scriptEdit, &QPlainTextEdit::cut);
    connect(m_ui->copyButton, &QToolButton::clicked, m_ui->scriptEdit, &QPlainTextEdit::copy);
    connect(m_ui->pasteButton, &QToolButton::clicked, m_ui->scriptEdit, &QPlainTextEdit::paste);
    connect(m_ui->selectAllButton, &QToolButton::clicked, m_ui->scriptEdit, &QPlainTextEdit::selectAll);
    connect(m_ui->findButton, &QToolButton::clicked, m_ui->scriptEdit, &QScriptTextEdit::showFindDialog);
    connect(
        m_ui->replaceButton, &QToolButton::clicked, m_ui->scriptEdit, &QScriptTextEdit::showReplaceDialog);
    connect(this, &QScriptEditor::lineNum, m_ui->lineNumLabel, QOverload<int>::of(&QLabel::setNum));
    connect(this, &QScriptEditor::columnNum, m_ui->colNumLabel, QOverload<int>::of(&QLabel::setNum));

    connect(m_managerView, &QScriptManagerView::editionRequested, this, &QScriptEditor::loadScript);
    AdminManagerInterface* admin = app ? app->admin() : nullptr;
    if (auto* object = dynamic_cast<QObject*>(admin))
        connect(object, SIGNAL(loginChanged(bool)), this, SLOT(adminLogged(bool)));
    if (auto* object = dynamic_cast<QObject*>(app ? app->connection() : nullptr))
        connect(object, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
    connect(m_ui->scriptEdit, &QPlainTextEdit::cursorPositionChanged, this,
        &QScriptEditor::onCursorPositionChanged);

    adminLogged(admin && admin->isLoggedIn());
    onCursorPositionChanged();
    if (!(windowFlags() & Qt::Window))
        m_ui->onTopButton->setEnabled(false);
    stopScript();
}

QScriptEditor::~QScriptEditor()
{
    if (m_running) {
        // Deleted from inside its own run (by an event the run processed): the evaluation on the
        // stack still uses the engine. It is ended here; the run deletes engine and debugger when
        // it has returned.
        m_engine->abortEvaluation();
        if (m_debugger)
            m_debugger->action(QScriptEngineDebugger::ContinueAction)->trigger();
        return;
    }
    // The debugger first: it is attached to the engine.
    delete m_debugger;
    delete m_engine;
}

void QScriptEditor::hideEvent(QHideEvent* event)
{
    stopScript();
    QWidget::hideEvent(event);
}

void QScriptEditor::stopScript()
{
    if (m_running) {
        // Deleting the engine under its own evaluation would crash: end the run, and finish the
        // stop when it has returned.
        m_stopPending = true;
        m_engine->abortEvaluation();
        if (m_debugger)
            m_debugger->action(QScriptEngineDebugger::ContinueAction)->trigger();
        return;
    }
    m_stopPending = false;
    delete m_debugger;
    m_debugger = nullptr;
    delete m_engine;
    primeScriptEngines();
    m_engine = new QScriptEngine;
    prepareScriptRun(m_engine);
    if (m_scriptManager)
        m_scriptManager->prepareEngine(m_engine);
    m_ui->scriptEdit->setEngine(m_engine);
}

void QScriptEditor::loadScript(const QString& scriptName)
{
    stopScript();
    m_managerView->hide();
    m_scriptName = scriptName;
    setWindowTitle(tr("%1 - Javascript editor").arg(m_scriptName));
    m_ui->scriptEdit->setPlainText(m_scriptManager ? m_scriptManager->script(scriptName) : QString());
}

void QScriptEditor::saveScript()
{
    stopScript();
    QString name = m_scriptName;
    // The editor may go under the prompt, the prompt with it: then it is not touched again.
    QPointer<QScriptEditor> self = this;
    if (!QScriptModal::getText(m_loops, this, tr("Save script"), tr("Save as:"), name) || !self || name.isEmpty())
        return;
    m_scriptName = name;
    if (m_scriptManager)
        m_scriptManager->setScript(name, m_ui->scriptEdit->toPlainText());
    setWindowTitle(tr("%1 - Javascript editor").arg(m_scriptName));
}

void QScriptEditor::setRunning(bool running)
{
    m_running = running;
    // Nothing that would start another run or replace the engine while this one is on the stack.
    for (QWidget* button :
        { static_cast<QWidget*>(m_ui->managerButton), static_cast<QWidget*>(m_ui->saveButton),
            static_cast<QWidget*>(m_ui->executeButton), static_cast<QWidget*>(m_ui->debugButton) })
        button->setEnabled(!running);
    m_ui->abortButton->setVisible(running);
}

bool QScriptEditor::evaluate(const QString& text)
{
    m_abortedByUser = false;
    setRunning(true);
    // Events run during the evaluation, and one of them may delete this editor: the run then owns
    // the engine and the debugger, and nothing of the editor is touched after it.
    QPointer<QScriptEditor> self = this;
    QScriptEngine* engine = m_engine;
    QScriptEngineDebugger* debugger = m_debugger;
    const QString name = m_scriptName;
    engine->evaluate(text, name, 1);
    if (!self) {
        delete debugger;
        delete engine;
        return false;
    }
    setRunning(false);
    return true;
}

void QScriptEditor::executeScript()
{
    stopScript();
    const QString text = m_ui->scriptEdit->toPlainText();
    if (!m_scriptName.isEmpty() && m_scriptManager && m_scriptManager->scriptList().contains(m_scriptName))
        m_scriptManager->setScript(m_scriptName, text);
    else {
        QPointer<QScriptEditor> self = this;
        saveScript();
        if (!self)
            return;
    }
    if (!evaluate(text))
        return;
    const bool aborted = m_abortedByUser;
    const bool failed = !aborted && m_engine->hasUncaughtException();
    const QString message = failed ? m_engine->uncaughtException().toString()
            + QStringLiteral(" in line: %1").arg(m_engine->uncaughtExceptionLineNumber())
                                   : QString();
    if (m_stopPending)
        stopScript();
    if (aborted)
        warningBox(m_loops, this, tr("Error!"), tr("Script aborted by the user."));
    else if (failed)
        warningBox(m_loops, this, tr("Error!"), message);
}

void QScriptEditor::debugScript()
{
    stopScript();
    setCursor(Qt::WaitCursor);
    primeScriptDebugger();
    m_debugger = new QScriptEngineDebugger;
    m_debugger->attachTo(m_engine);
    QMainWindow* window = m_debugger->standardWindow();
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    window->setWindowModality(Qt::ApplicationModal);
    m_debugger->action(QScriptEngineDebugger::InterruptAction)->trigger();
    const QString text = m_ui->scriptEdit->toPlainText();
    setCursor(Qt::ArrowCursor);
    if (!evaluate(text))
        return;
    if (m_stopPending)
        stopScript();
}

void QScriptEditor::abortScript()
{
    if (!m_running)
        return;
    m_abortedByUser = true;
    m_engine->abortEvaluation();
}

void QScriptEditor::setOnTop()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, m_ui->onTopButton->isChecked());
    show();
}

void QScriptEditor::adminLogged(bool logged)
{
    stopScript();
    setWindowTitle(logged ? tr("%1 - Javascript editor").arg(m_scriptName)
                          : tr("Read only. Administrator must be logged in."));
    setEnabled(logged);
    m_managerView->setEnabled(logged);
}

void QScriptEditor::onCursorPositionChanged()
{
    const QTextCursor cursor = m_ui->scriptEdit->textCursor();
    emit lineNum(cursor.blockNumber() + 1);
    emit columnNum(cursor.columnNumber() + 1);
}

void QScriptEditor::onConnectionStateChanged(bool connected)
{
    stopScript();
    if (connected)
        return;
    m_ui->scriptEdit->clear();
    setWindowTitle(tr("Script Editor"));
    m_scriptName.clear();
    m_managerView->hide();
    hide();
}

QScriptEditShowAction::QScriptEditShowAction(HuxInterface* app, QScriptEditor* editor, QObject* parent)
    : QAction(parent)
    , m_editor(editor)
{
    setText(tr("Script editor"));
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("script")));
    setEnabled(true);
    if (m_editor && (m_editor->windowFlags() & Qt::Window))
        connect(this, &QAction::triggered, this, &QScriptEditShowAction::showScriptEditor);
}

void QScriptEditShowAction::showScriptEditor()
{
    m_editor->showNormal();
    m_editor->activateWindow();
}
