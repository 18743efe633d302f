#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class HuxScriptManagerInterface;
class LocalSettingsInterface;
class ModalLoopsInterface;
class QScriptEngine;
class QScriptEngineDebugger;
class QScriptManagerView;
class QScriptTextEdit;

namespace Ui {
class QScriptEditorClass;
}

// The JavaScript editor: loads and stores the scripts of "ScriptCore", evaluates the edited text
// in an engine of its own (optionally under the Qt Script debugger). There is always exactly one
// engine; every action throws the old one (and any debugger) away. A run processes events at the
// interval every script run has (qscriptrun.h) so that the window keeps answering and "Abort" can
// end a script that never ends.
class QScriptEditor : public QWidget
{
    Q_OBJECT

public:
    QScriptEditor(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& parameters, QWidget* parent = nullptr);
    ~QScriptEditor() override;

    Ui::QScriptEditorClass* form() const { return m_ui.get(); }
    QScriptManagerView* managerView() const { return m_managerView; }
    QScriptEngine* engine() const { return m_engine; }
    QScriptEngineDebugger* debugger() const { return m_debugger; }
    QString scriptName() const { return m_scriptName; }
    bool isRunning() const { return m_running; }

signals:
    void columnNum(int number);
    void lineNum(int number);

public slots:
    void loadScript(const QString& scriptName);
    void saveScript();
    void executeScript();
    void debugScript();
    void stopScript();
    void setOnTop();
    void adminLogged(bool logged);
    void onCursorPositionChanged();
    void onConnectionStateChanged(bool connected);
    void abortScript();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // False when the editor was deleted during the run: the caller then returns at once.
    bool evaluate(const QString& text);
    void setRunning(bool running);

    std::unique_ptr<Ui::QScriptEditorClass> m_ui;
    HuxInterface* m_app;
    // The host's seam of modal loops, or null (the boxes then run their own loops).
    ModalLoopsInterface* m_loops;
    QScriptManagerView* m_managerView = nullptr;
    HuxScriptManagerInterface* m_scriptManager = nullptr;
    QString m_scriptName;
    QScriptEngine* m_engine = nullptr;
    QScriptEngineDebugger* m_debugger = nullptr;
    // An evaluation is on the stack: the engine must outlive it, so a stop only aborts it then.
    bool m_running = false;
    bool m_stopPending = false;
    bool m_abortedByUser = false;
};

// The main-menu entry that brings the plugin's editor window up.
class QScriptEditShowAction : public QAction
{
    Q_OBJECT

public:
    QScriptEditShowAction(HuxInterface* app, QScriptEditor* editor, QObject* parent);

public slots:
    void showScriptEditor();

private:
    QScriptEditor* m_editor;
};

// The manager "ScriptCore" through the plugin manager, or null.
HuxScriptManagerInterface* findScriptManager(HuxInterface* app);
