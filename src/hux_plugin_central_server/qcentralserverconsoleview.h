#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QPlainTextEdit>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfCesConsoleGetLastEntries;
class IfObjectProxy;
class LocalSettingsInterface;
class QCoreCallback;
class QMenu;

// "System logs" of the central server: its system log followed live in a read-only console (one
// query a second while the console object is connected; only the reply to the latest query is
// shown), and a context menu that downloads its log files and sets its error-reporting policy.
// Every command goes to "object.console..centralServer".
class QCentralServerConsoleView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int PollInterval = 1000;
    static constexpr int DefaultMaxLines = 500;
    static constexpr int MaxMaxLines = 1000000;

    QCentralServerConsoleView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QCentralServerConsoleView() override;

    // How the next query is scheduled; tests hold the callback and fire it themselves.
    using TimerStarter = std::function<void(QObject* owner, int ms, std::function<void()> fire)>;
    static void setTimerStarter(TimerStarter starter);
    // The questions and notices of the view (not executeCmd's boxes); tests answer them in-process.
    struct Prompts
    {
        // title, label, items, the preselected index; empty when cancelled.
        std::function<QString(QWidget*, const QString&, const QString&, const QStringList&, int)> item;
        std::function<void(QWidget*, const QString&, const QString&)> warning;
    };
    static void setPrompts(const Prompts& prompts);
    static void resetPrompts();

    int currentLine() const { return m_currentLine; }
    int maxLines() const { return m_maxLines; }
    int pollInterval() const { return m_pollInterval; }
    bool reportErrorsPolicy() const { return m_reportErrors; }
    // A query sent and not answered yet.
    bool hasPendingQuery() const { return m_query != nullptr; }

    // The context menu's entries after the text edit's own.
    QMenu* createConsoleMenu(const QPoint& at);

public slots:
    void getLastEntries();
    void saveFiles();
    void reportErrors();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void lastEntriesReceived();
    void proxyStateChanged();
    void loadConfiguration();
    void sendConfiguration();
    void appendEntries(const QStringList& entries);
    void dropQuery();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfCesConsoleGetLastEntries* m_query = nullptr;
    std::unique_ptr<QCoreCallback> m_queryCallbacks;
    std::unique_ptr<QCoreCallback> m_stateCallbacks;
    int m_currentLine = 0;
    int m_maxLines = DefaultMaxLines;
    int m_pollInterval = PollInterval;
    bool m_reportErrors = false;
};
