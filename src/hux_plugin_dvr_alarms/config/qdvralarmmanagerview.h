#pragma once

#include "dvralarms/qdvralarmrecords.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QDvrAlarmManager;
class QPushButton;
class QTreeWidget;

// The list of the central server's alarm definitions with add, edit and remove. The editing is the
// configuration dialog's; the list is refilled after this view's own actions only.
class QDvrAlarmManagerView : public QWidget
{
    Q_OBJECT

public:
    QDvrAlarmManagerView(QDvrAlarmManager* manager, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QDvrAlarmManagerView() override;

    QTreeWidget* treeWidget() const { return m_tree; }
    void refreshList();


public slots:
    void addAlarm();
    void editAlarm();
    void removeAlarm();

private:
    // Runs the configuration dialog on the definition, then refills the list.
    void runDialog(const QDvrAlarmConfiguration& configuration);

    QDvrAlarmManager* m_manager = nullptr;
    HuxInterface* m_app = nullptr;
    QTreeWidget* m_tree = nullptr;
};
