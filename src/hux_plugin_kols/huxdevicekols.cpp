#include "huxdevicekols.h"

#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qkolscameraconfigurationview1.h"
#include "qkolscameraconfigurationview2.h"
#include "qkolsconfigurationview.h"
#include "qptzpresetlisteditview.h"

HuxDeviceKols::HuxDeviceKols(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Kols"));
}

bool HuxDeviceKols::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    ViewManagerInterface* views = app ? app->views() : nullptr;
    if (!views)
        return true;
    // Opened by name only: no category, no description. A refused factory stays the caller's.
    const auto add
        = [views](const QString& name, const QString& text, const QString& icon, ViewFactoryInterface* f) {
              if (!views->addFactory(name, QString(), text, icon, f, QString()))
                  delete f;
          };
    add(QStringLiteral("KolsManagerConfig"), tr("Kols manager"), QStringLiteral("config"),
        QKolsConfigurationView::factory(app, 0));
    add(QStringLiteral("KolsCameraConfig1"), tr("Client transmission settings"), QStringLiteral("video"),
        QKolsCameraConfigurationView1::factory(app, 0));
    add(QStringLiteral("KolsCameraConfig2"), tr("Video channel settings"), QStringLiteral("config"),
        QKolsCameraConfigurationView2::factory(app, 0));
    add(QStringLiteral("PtzPresetListEditView"), tr("Edit preset names"), QStringLiteral("preset"),
        QPtzPresetListEditView::factory(app, 0));
    return true;
}

void HuxDeviceKols::exit() { }
