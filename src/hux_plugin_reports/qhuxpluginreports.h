#pragma once

// The built-in reports plugin: registers the report family in the engine's message registry, then
// the view category "Reports" with the report data view "ReportDataView" and the report view
// "ReportView", and the server settings "ReportsConfigView" by name only. No engine part, no settings.

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class QHuxPluginReports : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginReports(QObject* parent = nullptr);

    // Always true; the results of the registrations are not checked.
    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override { }

private:
    HuxInterface* m_app = nullptr;
};
