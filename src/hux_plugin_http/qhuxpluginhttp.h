#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The HTTP server settings plugin ("Http"): the http family (the engine's registration, when it came
// first, stays) and the view "HttpConfigView".
class QHuxPluginHttp : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHttp(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
