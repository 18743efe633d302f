#pragma once

#include <QtCore/QObject>

// PTZ of the camera in the selected tile, and the operator's PTZ speed setting.
class PTZManagerInterface
{
public:
    virtual ~PTZManagerInterface() = default;
    virtual bool isPTZ() = 0;
    virtual void setSpeed(int speed) = 0;
    virtual int speed() = 0;
    virtual void moveTilt(int tilt) = 0;
    virtual void movePan(int pan) = 0;
    virtual void move(int pan, int tilt) = 0;
    virtual void setDomePos(int pan, int tilt) = 0;
    virtual void setViewPos(int pan, int tilt) = 0;
    virtual void setDomeZoom(int zoom) = 0;
    virtual void moveIris(int speed) = 0;
    virtual void changeFocus(int speed) = 0;
    virtual void zoom(int speed) = 0;
    virtual void recallPreset(int preset) = 0;
    virtual void savePreset(int preset) = 0;
    virtual void gotoHomePos() = 0;
    virtual void startPresetTour(int tour) = 0;
    virtual void stopPresetTour(int tour, bool pause) = 0;
};

#define PTZManagerInterface_iid "com.vesko.Hux.PTZManagerInterface/1.0"
Q_DECLARE_INTERFACE(PTZManagerInterface, PTZManagerInterface_iid)
