#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QDvrAlarmManager;
class QTreeWidget;

// The operator's list of the alarms waiting for handling: one tile per unhandled alarm of the
// manager. Selecting a tile makes its alarm the current one; an empty selection clears it.
class QUnhandledAlarmsListView : public QWidget
{
    Q_OBJECT

public:
    QUnhandledAlarmsListView(QDvrAlarmManager* manager, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);

    QTreeWidget* treeWidget() const { return m_tree; }

public slots:
    void refreshAlarmsWidget();
    void onItemSelected();

private:
    QDvrAlarmManager* m_alarmManager = nullptr;
    HuxInterface* m_app = nullptr;
    QTreeWidget* m_tree = nullptr;
};
