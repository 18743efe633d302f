#pragma once

// "ReportsConfigView.<reports object>": a server's report settings through its reports object: the
// active report types and the daily update time ("Configuration"), the update status of the last
// days ("Status"), the immediate update, and the report data view of that server ("Viewer").
// Created by name only.

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QListWidget;
class QReportDataView;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
struct QReportStatus;

class QReportsConfigView : public QWidget
{
    Q_OBJECT

public:
    QReportsConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QReportsConfigView() override;

    const QString& proxyName() const { return m_proxyName; }
    // The device part of the proxy name ("" for a plain object name): the server the viewer shows.
    QString viewerDevice() const;
    QReportDataView* viewer() const { return m_viewer; }

public slots:
    void sendQuery();
    void saveSettings();
    void updateNow();
    void tabChanged(int index);

private:
    void loadInfo();
    void loadTypes();
    void applySettings();
    void addStatusItem(const QReportStatus& status);
    QTreeWidgetItem* dateItem(const QString& date);

    HuxInterface* m_app;
    QString m_proxyName;
    IfObjectProxy* m_proxy = nullptr;
    bool m_statusPending = true;
    QTabWidget* m_tabs = nullptr;
    QReportDataView* m_viewer = nullptr;
    QTimeEdit* m_hour = nullptr;
    QListWidget* m_reports = nullptr;
    QTreeWidget* m_status = nullptr;
    QSpinBox* m_range = nullptr;
    QCheckBox* m_errorsOnly = nullptr;
};
