#pragma once

#include <QtWidgets/QAction>

class HuxInterface;
class IfObjectProxy;

// Tile menu entries of an absolute-position PTZ camera for the administrator: ask the camera's
// recording server to build the camera's panorama (the camera zooms fully out first), or to stop
// building it. Both do nothing while the channel is missing or not connected.
class QCreatePtzPanoramaAction : public QAction
{
    Q_OBJECT

public:
    QCreatePtzPanoramaAction(HuxInterface* app, const QString& channel, QObject* parent = nullptr);
    ~QCreatePtzPanoramaAction() override;

signals:
    void panoramaCreationStarted();

public slots:
    void createPanorama();

private:
    HuxInterface* m_app;
    IfObjectProxy* m_proxy = nullptr;
};

class QStopCreatingPtzPanoramaAction : public QAction
{
    Q_OBJECT

public:
    QStopCreatingPtzPanoramaAction(HuxInterface* app, const QString& channel, QObject* parent = nullptr);
    ~QStopCreatingPtzPanoramaAction() override;

public slots:
    void stpCreatingPanorama();

private:
    HuxInterface* m_app;
    IfObjectProxy* m_proxy = nullptr;
};
