#pragma once

#include "qcontextdata.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAction>

#include <memory>

class HuxInterface;
struct QGuid;
class IfDeviceInfo;
class IfInput;
class IfOutput;
class QCoreCallback;
class QHux;
struct QBuiltInActionRow;

// The icon (state, badge) of a channel object's action, asked of the icon manager by the object's
// name: state 0 plain, 1 "on_", 2 "off_"; badge 1 "_unc_" (not connected).
void setChannelIcon(HuxInterface* app, QAction* action, const QString& name, int state, int badge);

// One input contact: its icon shows active (blinking) and whether the last activation was committed;
// triggering commits an activation once the input is inactive again.
class QInputAction : public QAction
{
    Q_OBJECT

public:
    static constexpr int BlinkInterval = 500;

    QInputAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QInputAction() override;
    bool isBlinking() const { return m_timer.isActive(); }

public slots:
    void onStateChanged();
    void onCommittedChanged();
    void onConfigChanged();
    void onConnectionChanged();
    void onTriggered();
    void onIconChanged(const QString& name);
    // One blink step; the timer calls it, tests call it in its place.
    void onTimer();

private:
    HuxInterface* m_app;
    int m_phase = 0;
    QTimer m_timer;
    QString m_name;
    IfInput* m_input = nullptr;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
};

// One output (relay): triggering switches it to the opposite state and waits for the command.
class QOutputAction : public QAction
{
    Q_OBJECT

public:
    QOutputAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QOutputAction() override;

public slots:
    void onStateChanged();
    void onConfigChanged();
    void onConnectionChanged();
    void onTriggered();
    void onIconChanged(const QString& name);

private:
    HuxInterface* m_app;
    QString m_name;
    IfOutput* m_output = nullptr;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
};

namespace QIoActions {

// Gives the input, output, zone, sensor and audio back-channel rows of the built-in action table their makers.
void addMakers(QVector<QBuiltInActionRow>& rows);

// The device of a channel object name, with one reference; null (and a verification logged) when
// the device manager has none.
IfDeviceInfo* deviceOf(HuxInterface* app, const QString& name);

// The channel object of that name with one reference; null for an empty name or none there.
void* lookUpObject(HuxInterface* app, const QString& name, const QGuid& iid);
template <class I> I* lookUp(HuxInterface* app, const QString& name)
{
    return static_cast<I*>(lookUpObject(app, name, I::IID));
}

// The channel's title as the device configuration names it.
QString titleOf(HuxInterface* app, const QString& name);

// Enabled while connected; a lost connection shows the channel's "not connected" badge. True when
// connected, for the caller to show the state.
bool showConnection(HuxInterface* app, QAction* action, const QString& name, bool connected);

} // namespace QIoActions
