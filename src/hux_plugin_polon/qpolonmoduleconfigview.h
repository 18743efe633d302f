#pragma once

#include "qcontextdata.h"
#include "qobjectviewpoll.h"

#include <QtWidgets/QWidget>

#include <memory>

namespace QViewHooks {
class Timer;
}

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class IfPolonGetConnectionState;
class LocalSettingsInterface;
class QLabel;
class QLineEdit;

// One fire-alarm control panel's page ("PolonModuleConfigView.<object>"): its name and configuration,
// stored in the panel object on the host's apply() (a new configuration comes from a file import),
// its alarms confirmed or cleared, and its connection state asked for every 3000 ms (only the newest
// answer shown). A configuration that could not be loaded is never overwritten with an empty one.
class QPolonModuleConfigView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 3000;

    QPolonModuleConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QPolonModuleConfigView() override;

    QWidget* control(const QString& name) const { return findChild<QWidget*>(name); }
    QString configuration() const { return m_configuration; }
    bool isRefreshing() const { return m_timer != nullptr; }
    // What a tick of the refresh timer does (its request is marked as repeated, for the log).
    void connectionStateRequest();

public slots:
    void setConfiguration();
    void importConfiguration();
    void confirmAlarm();
    void clearAlarm();


private:
    void buildForm();
    void stateCompleted();
    void sendControl(bool confirm);

    HuxInterface* m_app = nullptr;
    QWidget* m_host = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QPolledRequest<IfPolonGetConnectionState> m_stateRequest;
    QString m_configuration;
    bool m_haveConfiguration = false; // loaded or imported
    QString m_loadErrorTitle;
    QString m_loadError;
    std::unique_ptr<QViewHooks::Timer> m_timer;
    QLineEdit* m_name = nullptr;
    QLabel* m_state = nullptr;
};
