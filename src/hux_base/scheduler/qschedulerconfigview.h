#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QVector>
#include <QtWidgets/QMessageBox>
#include <QtXml/QDomDocument>

#include <functional>

class IfCmdBase;
class IfObjectProxy;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QXmlTreeWidget;
class ViewFactoryInterface;

// The editor of one task scheduler's tasks (the object named after the view name's first "."). It
// keeps nothing of its own: every change is a scheduler command, and what it shows is read back.
// An enabled task is disabled around every change of its items and enabled again afterwards.
class QSchedulerConfigView : public QViewWidget
{
    Q_OBJECT

public:
    struct Task
    {
        QString id;
        QString name;
        bool status = false;
    };
    enum Kind { Events, Conditions, Actions };

    QSchedulerConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QSchedulerConfigView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    bool save(GlobalSettingsInterface*) override { return true; }
    void load(GlobalSettingsInterface*) override { }

    QString schedulerName() const { return m_schedulerName; }
    const QVector<Task>& tasks() const { return m_tasks; }
    QTableWidget* taskTable() const { return m_taskTable; }
    QXmlTreeWidget* tree(Kind kind) const { return m_trees[kind]; }
    QXmlTreeWidget* catalogueTree() const { return m_catalogue; }
    QLineEdit* nameField() const { return m_taskName; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* testButton() const { return m_testButton; }
    QWidget* taskPart() const { return m_taskPart; }
    QLabel* catalogueTitle() const { return m_configLabel; }

    // How questions, warnings and modal dialogs are run; tests answer them without a modal loop.
    // ask returns the button pressed; run returns whether the dialog was accepted.
    using Ask = std::function<QMessageBox::StandardButton(QWidget* parent, QMessageBox::Icon icon,
        const QString& title, const QString& text, QMessageBox::StandardButtons buttons)>;
    using Run = std::function<bool(QDialog* dialog)>;
    // Each returns the one it replaces.
    static Ask setAsk(Ask ask);
    static Run setRun(Run run);

    // The number after the last "." or "_" of a task id, 0 when that part is not a number.
    static qint64 taskNumber(const QString& id);
    // "task_%1", at least three digits.
    static QString taskId(qint64 number);

public slots:
    void addNewTask();
    void removeTask();
    void editTask();
    void testTaskStart();
    void testTaskStop();
    void addEvent(const QString& type);
    void modifyEvent();
    void removeEvent();
    void addCondition(const QString& type);
    void modifyCondition();
    void removeCondition();
    void addAction(const QString& type);
    void modifyAction();
    void removeAction();
    void tabChanged(int index);
    void rowSelected(int row);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildWidgets();
    bool send(IfCmdBase* command, bool logged);
    void refreshTasks();
    void selectTask(const QString& id);
    void showTaskConfig();
    bool disableTaskForChange(int row);
    bool restoreTaskEnabled(int row);
    void addItem(Kind kind, const QString& type);
    void modifyItem(Kind kind);
    void removeItem(Kind kind);
    // The kind's current item (in itemId) and its task's row, the task disabled for the change; -1
    // when there is no item or the task stays enabled.
    int startItemChange(Kind kind, QString* itemId);
    // Opens the item's own dialog when open and its type has one, then enables the task again and
    // shows it afresh.
    void endItemChange(Kind kind, const QString& type, const QString& itemId, int row, bool open);
    // Adds an item of the type to the task by Add; *newId is the answer's id field.
    template <class Add, class Res>
    bool addItemTo(const QString& taskId, const QString& type, QString Res::*id, QString* newId);
    // Removes the item from the task by Del, which names it in its request's id field.
    template <class Del, class Req>
    bool removeItemFrom(const QString& taskId, const QString& itemId, QString Req::*id);
    void openItemConfig(const QString& configView, const QString& itemId);
    QString currentItemId(Kind kind) const;
    QString configOf(Kind kind, const QString& type) const;
    bool setTaskItem(const QString& id, const QString& name, bool status);
    void stopRunningTest();
    int currentRow() const;
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    IfObjectProxy* m_proxy = nullptr;
    qint64 m_lastTaskNumber = 0;
    QString m_schedulerName;
    QDomDocument m_catalogueDoc[3];
    QDomElement m_available[3];
    QDomDocument m_taskDoc[3];
    QDomElement m_taskItems[3];
    QVector<Task> m_tasks;
    // The action under test, so that the stop is sent whatever happens to the button's release.
    QString m_testTaskId;
    QString m_testActionId;

    QSplitter* m_splitter = nullptr;
    QTableWidget* m_taskTable = nullptr;
    QWidget* m_taskPart = nullptr;
    QWidget* m_cataloguePanel = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_taskName = nullptr;
    QToolButton* m_modifyTask = nullptr;
    QXmlTreeWidget* m_trees[3] = {};
    QXmlTreeWidget* m_catalogue = nullptr;
    QLabel* m_configLabel = nullptr;
    QPushButton* m_testButton = nullptr;
};
