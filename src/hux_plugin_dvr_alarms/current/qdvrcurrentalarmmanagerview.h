#pragma once

#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QDvrAlarmManager;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The operator's panel for the current alarm: its caption, the check list of the configuration's
// actions (answered yes or no), comments, a replay of the alarm's video and "Close alarm" with a
// status. Every answer, comment and close is a command; the check list is redrawn only from the
// history the manager reports back.
class QDvrCurrentAlarmManagerView : public QWidget
{
    Q_OBJECT

public:
    QDvrCurrentAlarmManagerView(QDvrAlarmManager* manager, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);

    int answered() const { return m_answered; }
    int total() const { return m_total; }
    QLabel* configLabel() const { return m_configLabel; }
    QToolButton* channelInfoButton() const { return m_channelInfoButton; }
    QPushButton* replayButton() const { return m_replayButton; }
    QPushButton* commitButton() const { return m_commitButton; }
    QTabWidget* tabWidget() const { return m_tabs; }
    QTreeWidget* actionTree() const { return m_actionTree; }
    QTextEdit* commentEdit() const { return m_commentEdit; }
    QPushButton* commentButton() const { return m_commentButton; }
    const QTimer& replayTimer() const { return m_replayTimer; }
    // The yes (column 1) or no (column 2) button of a check-list row.
    QPushButton* answerButton(int row, bool yes) const;
    // The status last chosen on "Close alarm", shared by every view of the process.
    static int lastCloseStatus();
    static void setLastCloseStatus(int status);

public slots:
    void addComment();
    void commitAlarm();
    void replayAlarm();
    void onCurrentAlarmChanged();
    void onCurrentAlarmHistoryChanged();
    void refreshActionStates();
    void refreshActionWidget();
    void actionClicked();
    void stopReplay();
    void cancelReplay();
    void refreshState();

private:
    void buildForm();
    void setUpChannelInfo();
    ArchivePlayerInterface* player() const;
    QIcon icon(const QString& name) const;

    QDvrAlarmManager* m_alarmManager = nullptr;
    HuxInterface* m_app = nullptr;
    QItemContext m_context;
    QTimer m_replayTimer;
    int m_answered = 0;
    int m_total = 0;

    QLabel* m_configLabel = nullptr;
    QToolButton* m_channelInfoButton = nullptr;
    QPushButton* m_replayButton = nullptr;
    QPushButton* m_commitButton = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_actionTree = nullptr;
    QTextEdit* m_commentEdit = nullptr;
    QPushButton* m_commentButton = nullptr;
};
