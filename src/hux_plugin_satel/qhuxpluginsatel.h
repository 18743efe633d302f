#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The Satel plugin ("HuxPluginSatel"): the Satel family and the views "SatelConfigView" and
// "SatelModuleConfigView", opened by name only ("<view>.<object>").
class QHuxPluginSatel : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginSatel(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
