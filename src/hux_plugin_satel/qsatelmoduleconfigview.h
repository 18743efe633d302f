#pragma once

#include "qcontextdata.h"
#include "qobjectviewpoll.h"

#include <QtCore/QByteArray>
#include <QtWidgets/QWidget>

#include <memory>

namespace QViewHooks {
class Timer;
}
class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class IfSatelGetEthmModuleInfo;
class LocalSettingsInterface;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTreeWidget;

// One ETHM-1 module's page ("SatelModuleConfigView.<object>"): its settings, the INTEGRA panel behind
// it, its connection state, recent events and troubles, refreshed without waiting every 3000 ms (the
// settings fields only from the first answer and the first after each apply), and its settings sent
// on the host's apply(). Only the answer to the newest request is shown.
class QSatelModuleConfigView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 3000;

    QSatelModuleConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QSatelModuleConfigView() override;

    QWidget* control(const QString& name) const { return findChild<QWidget*>(name); }
    bool isRefreshing() const { return m_timer != nullptr; }
    // What a tick of the refresh timer does (its request is marked as repeated, for the log).
    void refresh();

public slots:
    void setEthmModule();

private:
    void buildForm();
    void infoCompleted();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QViewHooks::Timer> m_timer;
    bool m_loadConfiguration = true;
    QByteArray m_storedUserCode; // as the last fill showed it
    QPolledRequest<IfSatelGetEthmModuleInfo> m_infoRequest;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_userCode = nullptr;
    QLineEdit* m_integraName = nullptr;
    QLineEdit* m_connectionState = nullptr;
    QTreeWidget* m_events = nullptr;
    QListWidget* m_troubles = nullptr;
};
