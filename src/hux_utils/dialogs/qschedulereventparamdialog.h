#pragma once

#include <QtWidgets/QDialog>

class HuxInterface;
class QTreeWidget;
class QTreeWidgetItem;

// Picks one event parameter of a scheduler task; the result is the parameter's token ("%name%").
// Parameters that some of the task's events lack carry a warning icon naming those events.
class QSchedulerEventParamDialog : public QDialog
{
    Q_OBJECT

public:
    QSchedulerEventParamDialog(HuxInterface* app, const QString& schedulerName, const QString& taskId,
        QWidget* parent = nullptr);
    ~QSchedulerEventParamDialog() override;

    QString result() const { return m_result; }
    QTreeWidget* treeWidget() const { return m_treeWidget; }

public slots:
    void onItemDoubleClicked(QTreeWidgetItem* item);

private:
    void setupUi();
    void fill();

    HuxInterface* m_app = nullptr;
    QString m_schedulerName;
    QString m_taskId;
    QString m_result;
    QTreeWidget* m_treeWidget = nullptr;
};
