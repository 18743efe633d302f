#pragma once

// The built-in central-server plugin ("Hux VUR" in the GUI): registers the central-server console
// family, the command-server settings views and, under the category "Ces", the console "System
// logs". No settings, menus or actions.

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class ViewFactoryInterface;
class ViewManagerInterface;

class QHuxPluginCentralServer : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginCentralServer(QObject* parent = nullptr);

    // Always true: a refused registration leaves the earlier one in force.
    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override { }

private:
    static void addView(ViewManagerInterface* views, const QString& name, const QString& category,
        const QString& text, const QString& icon, ViewFactoryInterface* factory);

    HuxInterface* m_app = nullptr;
};
