#include "qaxisjoystickmanager.h"

#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/joystickinterface.h"
#include "qaxisboarddevices.h"

namespace {

const QString kSource = QStringLiteral("AxisJoystickManager");

template <typename Device>
void addAll(HuxInterface* app, axisboards::Handler* handler)
{
    JoystickManagerInterface* manager = app ? app->joysticks() : nullptr;
    if (!handler || !manager)
        return;
    const int count = handler->count();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<axisboards::Board> board = handler->board(i);
        if (!board)
            continue;
        auto* device = new Device(app, i, std::move(board));
        // The manager owns what it took; one it refused (an id it holds already) goes here.
        if (!manager->addJoystick(device, true))
            delete device;
    }
}

} // namespace

AxisJoystickManager::AxisJoystickManager(HuxInterface* app, std::unique_ptr<axisboards::Component> component)
    : m_app(app)
    , m_component(std::move(component))
{
    if (m_component) {
        m_jogDials = m_component->createHandler(axisboards::Kind::JogDial);
        m_keyPads = m_component->createHandler(axisboards::Kind::KeyPad);
        m_joysticks = m_component->createHandler(axisboards::Kind::Joystick);
    }
    if (!m_jogDials)
        log(QStringLiteral("Error: Can't create AxisJogDialHandler instance !"));
    if (!m_keyPads)
        log(QStringLiteral("Error: Can't create AxisKeyPadHandler !"));
    if (!m_joysticks)
        log(QStringLiteral("Error: Can't create AxisJoystickHandler !"));
    log(QStringLiteral("Initialized."));
}

AxisJoystickManager::~AxisJoystickManager() { close(); }

void AxisJoystickManager::log(const QString& text)
{
    if (AppLogInterface* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, kSource);
}

void AxisJoystickManager::addBoards()
{
    addAll<QJoystickAxisJogDial>(m_app, m_jogDials.get());
    addAll<QJoystickAxisKeyPad>(m_app, m_keyPads.get());
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    if (options && options->value(QStringLiteral("joystick.axis.enable"), false).toBool())
        addAll<QJoystickAxis>(m_app, m_joysticks.get());
}

bool AxisJoystickManager::hasHandler(axisboards::Kind kind) const
{
    switch (kind) {
    case axisboards::Kind::JogDial:
        return bool(m_jogDials);
    case axisboards::Kind::KeyPad:
        return bool(m_keyPads);
    case axisboards::Kind::Joystick:
        return bool(m_joysticks);
    }
    return false;
}

void AxisJoystickManager::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_joysticks.reset();
    m_jogDials.reset();
    m_keyPads.reset();
    log(QStringLiteral("Closed."));
}
