#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class QPosImagesClient;

// The device a POS browser works on: the one behind ".." in the view's name, else the current
// item's, followed as it changes; its objects ("object.pos", "object.pos.manager"), its video
// channels and its picture client.
class QPosDeviceBinding : public QObject
{
    Q_OBJECT

public:
    QPosDeviceBinding(HuxInterface* app, const QString& viewName, QObject* parent);
    ~QPosDeviceBinding() override;

    QString deviceId() const { return m_deviceId; }
    IfDeviceInfo* device() const { return m_device; }
    bool followsCurrent() const { return m_followsCurrent; }
    QPosImagesClient* images() const { return m_images; }
    // Bound again to the current item's device, with a picture client of its own.
    void bindCurrent();
    // The device's object of that configuration item; null without it (the caller releases it).
    IfObjectProxy* findObject(const QString& object) const;
    // The camera's video channel, live or of the archive player's number.
    QString videoChannel(int camera, int archive = -1) const;

private:
    void bind(const QString& deviceId);
    void unbind();

    HuxInterface* m_app = nullptr;
    QString m_deviceId;
    IfDeviceInfo* m_device = nullptr;
    bool m_followsCurrent = false;
    QPosImagesClient* m_images = nullptr;
};
