#pragma once

#include "interfaces/joystickinterface.h"
#include "qpcjoysticks.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

class HuxInterface;

// One game controller under its joystick number ("PCJOY<n>"): opened by start, polled while open,
// every position scaled by the joystick manager; only changes are emitted.
class QJoystickPc : public QObject, public JoystickInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickInterface)

public:
    QJoystickPc(HuxInterface* app, const QString& id, int number, QObject* parent = nullptr);
    ~QJoystickPc() override;

    void start() override;
    void stop() override;
    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    int axisCount() const override { return QPcJoysticks::AxisCount; }
    bool hasAxis(int axis) const override;
    QString axisName(int axis) const override;
    int axisPosition(int axis) const override;
    int buttonCount() const override;
    QString buttonName(int button) const override;
    bool buttonState(int button) const override;
    QString defaultXyAction() const override;
    QString defaultAxisAction(int axis) const override;
    QString defaultButtonAction(int button) const override;

    int number() const { return m_number; }
    bool isOpened() const { return m_opened; }
    QTimer* pollTimer() { return &m_poll; }

public slots:
    bool updateState();

signals:
    void xyPositionChanged(const QString& id, int xPos, int yPos);
    void axisPositionChanged(const QString& id, int axis, int position);
    void buttonStateChanged(const QString& id, int button, bool pressed);

private:
    void log(const QString& text);

    HuxInterface* m_app = nullptr;
    QString m_id;
    QString m_name;
    int m_number = 0;
    bool m_opened = false;
    QPcJoysticks::Caps m_caps;
    QTimer m_poll;
    int m_positions[QPcJoysticks::AxisCount] = {};
    bool m_buttons[QPcJoysticks::MaxButtons] = {};
};
