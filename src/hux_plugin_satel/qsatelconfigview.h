#pragma once

#include "qcontextdata.h"
#include "satel/qsatelmessages.h"

#include <memory>

namespace QViewHooks {
class Timer;
}

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The ETHM-1 modules of one Satel integration ("SatelConfigView.<object>..<device>"): the module list
// with each module's connection state, polled every 1500 ms while the view is shown and the list is
// not empty, the recent events and troubles of the clicked module, and adding, changing, removing
// and configuring modules. A failed poll ends polling for the life of the view.
class QSatelConfigView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int COL_ADDR = 1;
    static constexpr int PollIntervalMs = 1500;

    QSatelConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QSatelConfigView() override;

    QWidget* control(const QString& name) const { return findChild<QWidget*>(name); }
    bool isPolling() const { return m_timer != nullptr; }
    // What a tick of the polling timer does.
    void pollTick();
    // Sends the module (add or replace by address) and reloads the list on success.
    void setModule(const QSatelEthmModule& module);

public slots:
    void addModule();
    void removeModule();
    void moduleItemClicked(QTreeWidgetItem* item, int column);
    void moduleItemDoubleClicked(QTreeWidgetItem* item, int column);
    void getConnectionStates();
    void showConfigView();

private:
    void buildForm();
    void loadModules();
    void loadEvents(const QString& address);
    void loadTroubles(const QString& address);
    // Sends cmd (released here) to the integration's object and hands its answer to done on success;
    // whether it succeeded. Without the object nothing is sent and missingProxy, when given, is logged.
    template <class I, class Done> bool exchange(I* cmd, const char* missingProxy, Done done);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QViewHooks::Timer> m_timer;
    QTreeWidget* m_modules = nullptr;
    QTreeWidget* m_events = nullptr;
    QListWidget* m_troubles = nullptr;
};
