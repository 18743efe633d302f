#include "qhuxplugindvrs.h"

#include "dvrmanager/qdvrmanagermessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "layouts/qgridlayoutmanagerview.h"
#include "qdvrtreecontroller.h"
#include "qdvrtreeeditview.h"
#include "qdvrtreeview.h"

QHuxPluginDvrs::QHuxPluginDvrs(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Dvrs"));
}

bool QHuxPluginDvrs::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerDvrManagerMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (a name already taken) stays the caller's.
        const auto add = [views](const QString& name, const QString& category, const QString& text,
                             const QString& icon, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, category, text, icon, factory))
                delete factory;
        };
        add(QStringLiteral("DvrTreeView"), QStringLiteral("Server"), tr("DVR list"), QStringLiteral("server"),
            QDvrTreeView::factory(app, 3));
        add(QStringLiteral("DvrListView"), QString(), QString(), QString(), QDvrTreeView::factory(app, 0));
        add(QStringLiteral("DvrTreeEditView"), QString(), QString(), QString(),
            QDvrTreeEditView::factory(app, 0));
    }
    // The layout tree editor's group and server commands go through a controller of this plugin;
    // the editor owns it, so it gets no parent.
    QGridLayoutManagerView::setTreeControllerMaker(
        [](HuxInterface* hux, const QString& controllerId, QWidget* parent) -> DvrTreeControllerInterface* {
            auto* controller = new QDvrTreeController(hux, controllerId);
            controller->setDialogParent(parent);
            return controller;
        });
    return true;
}

void QHuxPluginDvrs::exit() { QGridLayoutManagerView::setTreeControllerMaker(nullptr); }
