#pragma once

#include "kolsbackup/qkolsbackupmessages.h"
#include "qcontextdata.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QCoreCallback;
class QLabel;
class QPushButton;
class QTableWidget;

// "KolsBackupConfig.<backup manager>": the tasks of one of the backup manager's three queues, kept
// current by its task-state notifications; tasks are added, removed, moved, played and opened.
class QKolsBackupConfigurationView : public QWidget
{
    Q_OBJECT

public:
    enum Column {
        IdColumn,
        NameColumn,
        DvrColumn,
        DestinationColumn,
        SizeColumn,
        FilesColumn,
        ProgressColumn,
        StartColumn,
        FinishColumn,
        StateColumn,
        MessageColumn,
        ColumnCount
    };

    QKolsBackupConfigurationView(HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QKolsBackupConfigurationView() override;

    // How the player starts and what "now" is; tests replace them (null restores the defaults).
    static void setPlayerStarter(std::function<bool(const QString& folder)> starter);
    static void setClock(std::function<QDateTime()> clock);

    QComboBox* queueBox() const { return m_queue; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QTableWidget* table() const { return m_table; }
    QLabel* descLabel() const { return m_desc; }

    // Fills the row of a task state, as a refresh and a notification do (the table's texts).
    void updateRow(int row, const QKolsBackupTaskStateData& state);
    // The table of a refresh's answer, and one task-state notification on it.
    void showTasks(const QList<QKolsBackupTaskStateData>& states);
    void applyTaskState(const QKolsBackupTaskStateData& state);

public slots:
    void addTask();
    void delTask();
    void getBackupStatus(int queue);
    void moveUp();
    void moveDown();
    void showContextMenu(const QPoint& pos);

private:
    void onTaskState(IfKolsBackupTaskStateNotifyMsg* message);
    void appendRow(const QKolsBackupTaskStateData& state);
    void resizeColumns();
    void move(int delta);
    void takeRowToEnd(int row);
    QString serverName(const QString& serverId) const;
    template <class I> I* create() const;

    HuxInterface* m_app;
    QContextData m_context;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrController* m_controller = nullptr;
    QSet<QString> m_shown;
    std::unique_ptr<QCoreCallback> m_callback;
    QComboBox* m_queue = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_desc = nullptr;
};
