#pragma once

#include "qaxisboards.h"

#include <memory>

class HuxInterface;

// The AXIS component's three handlers: created at once (a missing one is logged and its kind of
// board is not offered), their boards handed to the joystick manager once, released at close.
class AxisJoystickManager
{
public:
    AxisJoystickManager(HuxInterface* app, std::unique_ptr<axisboards::Component> component);
    ~AxisJoystickManager();

    // Jog dials and key pads always; AXIS joysticks only with "joystick.axis.enable".
    void addBoards();
    void close();

    bool hasHandler(axisboards::Kind kind) const;

private:
    void log(const QString& text);

    HuxInterface* m_app = nullptr;
    std::unique_ptr<axisboards::Component> m_component;
    std::unique_ptr<axisboards::Handler> m_jogDials;
    std::unique_ptr<axisboards::Handler> m_keyPads;
    std::unique_ptr<axisboards::Handler> m_joysticks;
    bool m_closed = false;
};
