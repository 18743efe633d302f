#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The built-in GUI plugin "HuxPluginMotionSearch": registers the motion-search family, gives the
// engine's frame allocator the MOTION metadata type, and adds the view "MotionSearchView" and the
// action "FastSearchConfigAction". Its registrations stay after exit.
class QHuxPluginMotionSearch : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginMotionSearch(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
