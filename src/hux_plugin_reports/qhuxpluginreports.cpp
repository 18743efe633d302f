#include "qhuxpluginreports.h"

#include "qreportdataview.h"
#include "qreportsconfigview.h"
#include "qreportview.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "report/qreportmessages.h"

QHuxPluginReports::QHuxPluginReports(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Reports"));
}

bool QHuxPluginReports::initialize(const QString& pluginFolder, HuxInterface* app)
{
    Q_UNUSED(pluginFolder)
    m_app = app;
    if (!app)
        return true;
    if (IfApp* core = app->core())
        registerReportMessages(core->ioManager());
    ViewManagerInterface* views = app->views();
    if (!views)
        return true;
    const QString category = QStringLiteral("Reports");
    const QString icon = QStringLiteral("reports");
    views->addCategory(category, tr("Reports"), icon);
    const QString description = tr("Report browser for Hux VUR. See 'Reports' in Hux VUR configuration.");
    ViewFactoryInterface* data = new QGenericViewFactory<QReportDataView>(m_app, 11);
    if (!views->addFactory(QStringLiteral("ReportDataView"), category, tr("Report viewer"), icon, data, description))
        delete data;
    ViewFactoryInterface* report = new QGenericViewFactory<QReportView>(m_app, 15);
    if (!views->addFactory(QStringLiteral("ReportView"), category, tr("Reports"), icon, report, description))
        delete report;
    // The server settings: without a category, made by name only.
    ViewFactoryInterface* config = new QGenericViewFactory<QReportsConfigView>(m_app, 0);
    if (!views->addFactory(
            QStringLiteral("ReportsConfigView"), QString(), QString(), QString(), config, QString()))
        delete config;
    return true;
}
