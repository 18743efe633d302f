#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QObject>

// Makes the door icons' layer of every video display that has a widget.
class QVideoLayerDoorsFactory : public QObject, public VideoLayerFactoryInterface
{
    Q_OBJECT

public:
    using QObject::QObject;
    VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override;
};

// The built-in plugin "DoorControl": registers the door messages, the "Door" view category, the
// door views, the door action factory "door" and the door layer of the video displays. It owns no
// window; the objects its factories make do the work.
class QHuxPluginDoorControl : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    static constexpr int LayerPriority = 99;

    explicit QHuxPluginDoorControl(QObject* parent = nullptr);
    ~QHuxPluginDoorControl() override;

    bool initialize(const QString& pluginPath, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
