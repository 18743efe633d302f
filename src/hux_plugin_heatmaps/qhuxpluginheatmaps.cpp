#include "qhuxpluginheatmaps.h"

#include "heatmap/qheatmapmessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qheatmapview.h"

QHuxPluginHeatmaps::QHuxPluginHeatmaps(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginHeatmaps"));
}

bool QHuxPluginHeatmaps::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (IfApp* core = app->core())
        registerHeatmapMessages(core->ioManager());
    if (ViewManagerInterface* views = app->views()) {
        auto* factory = new QGenericViewFactory<QHeatmapView>(app, 7);
        if (!views->addFactory(QStringLiteral("HeatmapView"), QStringLiteral("Other"), tr("Heatmaps"),
                QStringLiteral("heatmap"), factory, tr("Heatmap browser. See 'Heatmaps' configuration item on DVR.")))
            delete factory;
    }
    return true;
}

void QHuxPluginHeatmaps::exit() { }
