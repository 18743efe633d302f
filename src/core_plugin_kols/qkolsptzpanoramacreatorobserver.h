#pragma once

#include "ifmsgsocket.h"
#include "kols/qkolsrecords.h"
#include "tasks/qcoretask.h"
#include "qkolsconnectionutils.h"
#include "qkolslogin.h"
#include "qkolstiming.h"
#include "qptzpanoramacreator.h"

#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include <memory>

class IfApp;
class IfMediaObject;
class IfNetworkSocketFactory;
class IfSettings;
class IfTaskScheduler;
class QFrameResizer;

// What the panorama capture needs of its server connection: moving the camera's dome to an absolute
// position (pan -1.0 to 1.0, tilt 0 down to -0.5).
class IfPtzPanoramaDome
{
public:
    virtual ~IfPtzPanoramaDome() = default;
    virtual void panoramaMove(int channel, double pan, double tilt) = 0;
};

class IfPtzPanoramaCreatorObserver
{
public:
    virtual ~IfPtzPanoramaCreatorObserver() = default;
    virtual void start(int columns, int rows, int cx, int cy) = 0;
    virtual bool isFinished() const = 0;
    // The picture scaled to fit width x height, aspect kept; null when there is none.
    virtual QImage panorama(int width, int height) const = 0;
};

// Builds the panorama of one PTZ camera: its own live socket asks for the camera's video at the
// lowest rate, the dome steps through a grid of absolute positions, one frame per position is
// decoded, scaled and blended in by the stitcher. The picture is kept in the global settings group
// "PtzPanorama_<device>_<channel>" (dots as underscores), so it outlives a restart. Runs on the
// connection's queue; no locks.
class QKolsPtzPanoramaCreatorObserver : public IfPtzPanoramaCreatorObserver, public IfMsgSocketObserver
{
public:
    static constexpr int MaxSize = 8192;
    static constexpr qint64 MaxPixels = 16 * 1024 * 1024;

    QKolsPtzPanoramaCreatorObserver(IfApp* app, IfTaskScheduler* queue, IfNetworkSocketFactory* factory,
        const QKolsServerAddress* server, IfPtzPanoramaDome* dome, int channel, const QString& deviceId,
        const QKolsTiming& timing = QKolsTiming());
    ~QKolsPtzPanoramaCreatorObserver() override;
    QKolsPtzPanoramaCreatorObserver(const QKolsPtzPanoramaCreatorObserver&) = delete;
    QKolsPtzPanoramaCreatorObserver& operator=(const QKolsPtzPanoramaCreatorObserver&) = delete;

    // Columns and rows below 1 and sizes outside 1 to 8192 take the defaults (11, 5, 2048, 512).
    void start(int columns, int rows, int cx, int cy) override;
    bool isFinished() const override { return m_finished; }
    QImage panorama(int width, int height) const override;

    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override;
    void stateChanged(quint32 socketId, int state) override;

    QString identifier() const { return m_identifier; }
    int stepX() const { return m_stepX; }
    int stepY() const { return m_stepY; }
    double panStep() const { return m_panStep; }
    double tiltStep() const { return m_tiltStep; }
    // The size each grabbed frame is scaled to.
    int targetWidth() const;
    int targetHeight() const;
    bool hasSocket() const { return m_socket != nullptr; }
    bool isGrabbing() const { return m_grab; }

private:
    void releaseSocket();
    void send(quint32 kind, const QByteArray& record);
    void log(const QString& text);
    void onFrame(const char* data, quint32 size);
    void refreshPicture();
    void setGrab();
    void finish();
    void openSettings();

    IfApp* const m_app;
    IfNetworkSocketFactory* const m_factory;
    const QKolsServerAddress* const m_server;
    IfPtzPanoramaDome* const m_dome;
    const int m_channel;
    const QKolsTiming m_timing;
    QString m_identifier;
    double m_framesPerWidth = 7;
    double m_framesPerHeight = 3.5;
    QImage m_picture;
    QByteArray m_buffer;
    IfMsgSocket* m_socket = nullptr;
    IfSettings* m_settings = nullptr;
    QKolsLogin m_login;
    std::unique_ptr<QPtzPanoramaCreator> m_stitcher;
    IfMediaObject* m_decoder = nullptr;
    std::unique_ptr<QFrameResizer> m_resizer;
    QKolsFrameConverter m_converter;
    QCoreTask m_task;
    bool m_finished = true;
    bool m_grab = false;
    int m_cx = 0;
    int m_cy = 0;
    int m_stepX = 0;
    int m_stepY = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_column = 0;
    int m_row = 0;
    double m_panStep = 0;
    double m_tiltStep = 0;
};
