#pragma once

#include "interfaces/huxplugininterface.h"
#include "qaxisboards.h"

#include <QtCore/QObject>

#include <memory>

class AxisJoystickManager;

// The built-in GUI plugin "AxisJoystick": the AXIS joystick, jog dial and key pad boards of the
// component (the installed one unless another is given) handed to the joystick manager.
class QHuxPluginJoystickAxis : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginJoystickAxis(
        QObject* parent = nullptr, axisboards::ComponentFactory component = axisboards::systemComponent);
    ~QHuxPluginJoystickAxis() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    AxisJoystickManager* manager() const { return m_manager.get(); }

private:
    axisboards::ComponentFactory m_component;
    std::unique_ptr<AxisJoystickManager> m_manager;
};
