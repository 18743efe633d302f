#pragma once

#include "interfaces/ptzmanagerinterface.h"

#include <QtCore/QObject>

class HuxInterface;
class IfVideoChannel;

// Sends PTZ commands to the camera of the selected tile, without waiting for them, and stops every
// motion it started before the selection moves to another camera.
class QPtzManager : public QObject, public PTZManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(PTZManagerInterface)
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)

public:
    explicit QPtzManager(HuxInterface* app);
    // Releases the channel; motions in progress go on.
    ~QPtzManager() override;

    void setSpeed(int speed) override;
    int speed() override { return m_speed; }

    // The channel followed (no reference); null when none is selected or its name is unknown.
    IfVideoChannel* channel() const { return m_channel; }

public slots:
    bool isPTZ() override;
    virtual bool isAbsolutePosPTZ();
    void moveTilt(int tilt) override;
    void movePan(int pan) override;
    void move(int pan, int tilt) override;
    void setDomePos(int pan, int tilt) override;
    void setViewPos(int pan, int tilt) override;
    void setDomeZoom(int zoom) override;
    void moveIris(int speed) override;
    void changeFocus(int speed) override;
    void zoom(int speed) override;
    void recallPreset(int preset) override;
    void savePreset(int preset) override;
    void gotoHomePos() override;
    void startPresetTour(int tour) override;
    void stopPresetTour(int tour, bool pause) override;
    void stopPresetTour(int tour) { stopPresetTour(tour, false); }
    void onVideoChannelChanged();

signals:
    void speedChanged(int speed);

private:
    // Creates the command, lets fill set its request, sends it to the channel and releases it.
    template <class Cmd, class Fill> void send(Fill fill);
    void sendPanTilt();

    HuxInterface* m_app;
    int m_speed = 400;
    int m_pan = 0;
    int m_tilt = 0;
    int m_zoom = 0;
    int m_iris = 0;
    int m_focus = 0;
    IfVideoChannel* m_channel = nullptr;
};
