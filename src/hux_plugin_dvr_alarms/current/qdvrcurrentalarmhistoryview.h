#pragma once

#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QDvrAlarmManager;
class QTreeWidget;
class QTreeWidgetItem;

// What has happened to the current alarm: the alarm and each history entry (newest first), each
// with its message beneath. A double click on an entry seeks the context's archive player to it.
// Rebuilt whole on every history or manager state change.
class QDvrCurrentAlarmHistoryView : public QWidget
{
    Q_OBJECT

public:
    QDvrCurrentAlarmHistoryView(QDvrAlarmManager* manager, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);

    QTreeWidget* treeWidget() const { return m_tree; }
    // The icon names the rows use.
    static QString severityIconName(int severity);
    static QString historyIconName(qint64 kind);

public slots:
    void refreshHistoryTreeWidget();
    void onCurrentAlarmHistoryChanged();
    void onItemDoubleClicked(QTreeWidgetItem* item);

private:
    QDvrAlarmManager* m_alarmManager = nullptr;
    HuxInterface* m_app = nullptr;
    QItemContext m_context;
    QTreeWidget* m_tree = nullptr;
};
