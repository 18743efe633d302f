#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The Polon plugin ("HuxPluginPolon"): the Polon family and the views "PolonConfigView" and
// "PolonModuleConfigView", opened by name only ("<view>.<object>").
class QHuxPluginPolon : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginPolon(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
