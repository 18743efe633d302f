#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The built-in GUI plugin "Archive": registers the storage view, a camera's "Local recording" page,
// the toolbox's status view and the scheduler's local recording dialog (by name only).
class QHuxPluginArchive : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginArchive(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
