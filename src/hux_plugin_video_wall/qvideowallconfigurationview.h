#pragma once

#include "qremoteapplicationwindow.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
#include "qcontextdata.h"
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QVideoWallSettingsManager;

// The dialog of one monitor: address, port, one-based monitor number and name. Accepting with an
// empty address warns and stays open.
class QVideoWallMonitorConfigView : public QDialog
{
    Q_OBJECT

public:
    explicit QVideoWallMonitorConfigView(QWidget* parent = nullptr);

    void set(const QVideoWallMonitor& monitor);
    QVideoWallMonitor get() const { return m_monitor; }

public slots:
    void accept() override;

private:
    QLineEdit* m_address;
    QSpinBox* m_port;
    QSpinBox* m_monitorBox;
    QLineEdit* m_name;
    QVideoWallMonitor m_monitor;
};

// "VideoWallConfigView": the list of remote monitors, one row each (address, port, one-based
// monitor, name). Every accepted add, edit or removal goes at once to the settings manager, which
// saves it and makes the windows again.
class QVideoWallConfigurationView : public QWidget
{
    Q_OBJECT

public:
    QVideoWallConfigurationView(QVideoWallSettingsManager* manager, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
        QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QVideoWallMonitorConfigView* addDialog() const { return m_addDialog; }

public slots:
    void addMonitor();
    void delMonitor();
    void editMonitor();

private:
    void fillRow(QTreeWidgetItem* item, const QVideoWallMonitor& monitor);
    void widenColumns();

    HuxInterface* m_app;
    QVideoWallSettingsManager* m_manager;
    QTreeWidget* m_tree;
    QVideoWallMonitorConfigView* m_addDialog;
};
