#pragma once

#include "windows/qwindowsettings.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>

#include <mutex>

class LocalSettingsInterface;
class QHux;
class QWidget;
class QWindowState;

// Keeps the start-up window list, opens its enabled windows once, registers the open main windows
// by name and keeps one window state per name, loaded from "windows<profile id>" while connected.
class QWindowManager : public QObject, public WindowManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(WindowManagerInterface)
    Q_PROPERTY(QString current READ current WRITE setCurrent)

public:
    QWindowManager(QHux* owner, QObject* parent = nullptr);
    ~QWindowManager() override;

    void setCurrent(const QString& windowName) override;
    QString current() override { return m_current; }
    Q_INVOKABLE QStringList windows() override;
    void appendWindowItems(QDomNode& node) override;
    QString icon(const QString& windowName) override;
    QString text(const QString& windowName) override;
    MainApplicationWindowInterface* window(const QString& windowName) override;
    bool registerWindow(const QString& windowName, const QContextData& parameters,
        MainApplicationWindowInterface* window) override;
    bool unregisterWindow(const QString& windowName) override;
    bool isWindowRegistered(const QString& windowName) override;
    WindowStateInterface* windowState(const QString& windowName) override;
    QWindowState* windowStateObject(const QString& windowName);

    // Refused once the start-up windows are open.
    virtual bool setStartupWindows(const QWindowSettingsList& windows);
    virtual QWindowSettingsList startupWindows() const { return m_startupWindows; }
    virtual int enabledStartupWindowCount() const { return m_startupWindows.enabledCount(); }

    bool loadStartupWindows();
    void openStartupWindows();
    bool isStartupDone() const { return m_startupDone; }
    QWidget* currentMainWindow();

    // Called by the video displays on their render threads.
    void setOpenGlInfo(int windowNumber, const QString& text) override;

    // The windows still open, deleted (the root goes first).
    void deleteWindows();

signals:
    void currentWindowChanged(const QString& windowName);
    void currentViewChanged(const QString& windowName, const QString& view);
    void windowListChanged();

protected slots:
    void onConnectionStateChanged();

private:
    QHux* m_owner = nullptr;
    bool m_startupDone = false;
    QString m_current;
    QMap<QString, MainApplicationWindowInterface*> m_windows;
    QHash<QString, QWindowState*> m_states;
    std::mutex m_openGlLock;
    QHash<int, QString> m_openGlInfo;
    QWindowSettingsList m_startupWindows;
    LocalSettingsInterface* m_localSettings = nullptr;
};
