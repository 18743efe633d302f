#include "qhuxpluginhardwareadvantech.h"

#include "qadamioboardviews.h"

#include "advantech/qadvantechmessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"

namespace {

template <class View> void addView(HuxInterface* app, const QString& name)
{
    auto* factory = new QGenericViewFactory<View>(app, 0);
    if (!app->views()->addFactory(name, QString(""), QString(""), QString(""), factory, QString()))
        delete factory;
}

} // namespace

QHuxPluginHardwareAdvantech::QHuxPluginHardwareAdvantech(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxHardwareAdvantech"));
}

bool QHuxPluginHardwareAdvantech::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core())
        registerAdvantechMessages(app->core()->ioManager());
    if (!app->views())
        return true;
    addView<QAdamIoBoardAddView>(app, QStringLiteral("AdamIoBoardAddView"));
    addView<QAdamIoBoardConfigView>(app, QStringLiteral("AdamIoBoardConfigView"));
    return true;
}

void QHuxPluginHardwareAdvantech::exit() { }
