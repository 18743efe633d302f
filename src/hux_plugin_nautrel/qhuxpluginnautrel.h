#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the navigation-data family, the panel "NavigationParamsView" ("Ship navigation data" in
// the toolbox) and the receiving-port page "NmeaConfigView", opened by name only.
class QHuxPluginNautrel : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginNautrel(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
