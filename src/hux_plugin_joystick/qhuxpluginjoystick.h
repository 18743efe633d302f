#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <memory>

class JoystickManagerInterface;
class QVirtualJoystickControl;

// The built-in GUI plugin "Joystick": probes joystick numbers 0..maxCount-1 every check period and
// hands the game controllers found to the joystick manager, which removes those pulled out. In a test
// configuration ("debug.Hux.testConfig") the option "debug.joystick.virtualControl" names a local
// socket on which a test plugs virtual controllers into this process (off by default).
class QHuxPluginJoystick : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginJoystick(QObject* parent = nullptr);
    ~QHuxPluginJoystick() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QTimer* checkTimer() { return &m_check; }
    int maxCount() const { return m_maxCount; }
    QVirtualJoystickControl* virtualControl() const { return m_virtual.get(); }

public slots:
    void checkJoysticks();

private:
    HuxInterface* m_app = nullptr;
    JoystickManagerInterface* m_joystickManager = nullptr;
    QTimer m_check;
    int m_maxCount = 0;
    std::unique_ptr<QVirtualJoystickControl> m_virtual;
};
