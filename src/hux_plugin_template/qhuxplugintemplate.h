#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The pattern of every GUI plugin, with nothing to register: it keeps the GUI root and is seen only
// in the plugin manager's log lines.
class QHuxPluginTemplate : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginTemplate(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
