#pragma once

// The built-in users plugin: registers the user message family and the view types
// "UserManagerView" and "UserRescuePasswordView". No settings, menus or actions.

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class ViewFactoryInterface;
class ViewManagerInterface;

class QHuxPluginUsers : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginUsers(QObject* parent = nullptr);

    // Always true: a refused registration leaves the earlier one in force.
    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override { }

private:
    static void addView(ViewManagerInterface* views, const QString& name, ViewFactoryInterface* factory);

    HuxInterface* m_app = nullptr;
};
