#pragma once

#include "interfaces/joystickinterface.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>

#include <memory>

class HuxInterface;
class LocalSettingsInterface;
class QAction;

// Keeps the joystick-like devices of the input plugins, binds actions to their stick, axes and
// buttons with the per-axis tuning stored in the local settings, and delivers their movements
// while the GUI is connected.
class QJoystickManager : public QObject, public JoystickManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickManagerInterface)

public:
    static constexpr int AxisCount = 6;
    static constexpr int ButtonCount = 32;

    explicit QJoystickManager(QObject* parent = nullptr);
    ~QJoystickManager() override;

    // Opens "joystickManager" and loads the devices already registered.
    void init(HuxInterface* app);
    void startAll();
    void stopAll();
    // Removes every device (announced) and closes the settings.
    void stop();
    bool isRunning() const { return m_running; }

    QStringList joystickIds() override { return m_joysticks.keys(); }
    JoystickInterface* joystick(const QString& id) override;
    bool addJoystick(JoystickInterface* device, bool announce) override;
    bool removeJoystick(const QString& id, bool announce) override;
    bool setXyAction(const QString& id, const QString& name) override;
    QString xyAction(const QString& id) override;
    bool setAxisAction(const QString& id, int axis, const QString& name) override;
    QString axisAction(const QString& id, int axis) override;
    bool setButtonAction(const QString& id, int button, const QString& name) override;
    QString buttonAction(const QString& id, int button) override;
    bool setDeadZone(const QString& id, int axis, int percent) override;
    int deadZone(const QString& id, int axis) override;
    bool setInvert(const QString& id, int axis, bool invert) override;
    bool invert(const QString& id, int axis) override;
    bool setScale(const QString& id, int axis, int tenths) override;
    int scale(const QString& id, int axis) override;
    bool setResolution(const QString& id, int axis, int steps) override;
    int resolution(const QString& id, int axis) override;
    int axisValue(const QString& id, int axis, int value, int min, int max) override;

public slots:
    void xyPositionChanged(const QString& id, int x, int y);
    void axisPositionChanged(const QString& id, int axis, int position);
    void buttonStateChanged(const QString& id, int button, bool pressed);

signals:
    void joystickAdded(const QString& id);
    void joystickDelete(const QString& id);
    void joystickXyPositionChanged(const QString& id, int x, int y);
    void joystickAxisPositionChanged(const QString& id, int axis, int position);
    void joystickButtonStateChanged(const QString& id, int button, bool pressed);

private:
    struct Entry
    {
        JoystickInterface* device = nullptr;
        QString xyActionName;
        QHash<int, QString> axisActionNames;
        QHash<int, QString> buttonActionNames;
        QHash<int, int> scale;
        QHash<int, bool> invert;
        QHash<int, int> deadZone;
        QHash<int, int> resolution;
        QAction* xyAction = nullptr;
        QHash<int, QAction*> axisActions;
        QHash<int, QAction*> buttonActions;
    };

    // Binds name into (slot, action); interface: the Qt interface the action must have, or null.
    bool bind(const QString& name, const char* interface, QString& slotName, QAction*& slot);
    void load(const QString& id);
    void save(const QString& id);
    static int clampRange(int value);
    static int clampDeadZone(int value);
    void announce(const QString& text);

    HuxInterface* m_app = nullptr;
    bool m_running = false;
    QMap<QString, Entry> m_joysticks;
    std::unique_ptr<LocalSettingsInterface> m_settings;
};
