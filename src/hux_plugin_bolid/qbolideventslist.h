#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class IfUnknownObject;
class QCoreCallback;
struct QDvrEvent;

// The channel a "Show camera" event names, or an empty text when the event is not one: its source
// name must not hold "Bolid server", its message must hold "Show camera", its value is a camera
// number (0 to 2147483647) and its data the id of the camera's device (not empty, no "..").
QString bolidShowCameraChannel(const QDvrEvent& event);

// Follows the central server's system events and shows the camera of each "Show camera" event in
// the current window, as its current view and the current video channel.
class QBolidEventsList : public QObject
{
    Q_OBJECT

public:
    QBolidEventsList(HuxInterface* app, const QString& eventsObject, QObject* parent, IfDeviceInfo* device);
    ~QBolidEventsList() override;

    bool isListening() const { return m_proxy != nullptr; }
    void onEvent(IfUnknownObject* message, int);
    void showCamera(const QDvrEvent& event);

private:
    HuxInterface* m_app;
    std::unique_ptr<QCoreCallback> m_callback;
    IfObjectProxy* m_proxy = nullptr;
    IfDeviceInfo* m_device = nullptr;
};
