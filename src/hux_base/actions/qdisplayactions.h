#pragma once

#include "qcontextdata.h"

#include "ifunknown.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAction>

#include <memory>

class HuxInterface;
class IfVideoChannel;
class QCoreCallback;
class LocalSettingsInterface;
class MainApplicationWindowInterface;
class VideoDisplayFactoryInterface;

// Switches of the video displays, the current main window and the side panels, and an e-map
// shown in a window. Checkable switches show the service's state after every trigger, not the
// click.

// Keeps the pictures' aspect ratio in every display (the display factory stores it).
class QAspectRatioAction : public QAction
{
    Q_OBJECT

public:
    QAspectRatioAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void aspectRatioChanged(bool keep);
    void changeAspectRatio();

private:
    VideoDisplayFactoryInterface* m_factory = nullptr;
};

// Shows or hides the video overlays of every display (not stored).
class QDisableOverlayAction : public QAction
{
    Q_OBJECT

public:
    QDisableOverlayAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void disableOverlaysChanged(bool disabled);
    void changeDisableOverlays();

private:
    VideoDisplayFactoryInterface* m_factory = nullptr;
};

// Full screen on or off for the current main window; hidden while that window must stay full
// screen (locked, or the program is the system shell).
class QShowFullScreenAction : public QAction
{
    Q_OBJECT

public:
    QShowFullScreenAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void showFullScreen();
    void currentWindowChanged();
    void updateActionCheckState();

private:
    HuxInterface* m_app = nullptr;
    MainApplicationWindowInterface* m_window = nullptr;
    // The tracked window as an object, so that a closed window is not used.
    QPointer<QObject> m_windowObject;
};

// Stays-on-top on or off for the current main window.
class QWindowAlwaysOnTopAction : public QAction
{
    Q_OBJECT

public:
    QWindowAlwaysOnTopAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void setAlwaysOnTop();
    void currentWindowChanged(const QString& windowName);

private:
    MainApplicationWindowInterface* window() const;

    HuxInterface* m_app = nullptr;
    MainApplicationWindowInterface* m_window = nullptr;
    QPointer<QObject> m_windowObject;
};

// Hides the side panels of every local main window automatically; stored as "autoShow" in the
// local group "AutoShowPanels".
class QAutoShowPanelsAction : public QAction
{
    Q_OBJECT

public:
    QAutoShowPanelsAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
    ~QAutoShowPanelsAction() override;

public slots:
    void setAutoShowPanels(bool on);
    void updateWindows();

private:
    HuxInterface* m_app = nullptr;
    LocalSettingsInterface* m_settings = nullptr;
};

// Shows an e-map in a window (the parameter "window", else the current one). Without an e-map
// catalogue its text and icon stay empty.
class QEmapAction : public QAction
{
    Q_OBJECT

public:
    QEmapAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void showEmap();
    void onIconChanged(const QString& name);

private:
    HuxInterface* m_app = nullptr;
    QString m_id;
    QString m_icon;
    QContextData m_parameters;
};

// A camera on a toolbar, menu, tool area or key: shows it in a window (the parameter "window",
// else the current one) and makes it the current camera. Its icon follows the channel's
// connection, motion and signal; an unknown channel leaves it disabled.
class QVideoAction : public QAction
{
    Q_OBJECT

public:
    QVideoAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
    ~QVideoAction() override;

public slots:
    void onStateChanged();
    void onConfigChanged();
    void onConnectionChanged();
    void onTriggered();
    void onIconChanged(const QString& name);

private:
    HuxInterface* m_app = nullptr;
    QString m_window;
    QString m_channelName;
    QContextData m_parameters;
    QIfPtr<IfVideoChannel> m_channel;
    std::unique_ptr<QCoreCallback> m_callbacks;
};
