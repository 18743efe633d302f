#pragma once

#include "qcontextdata.h"
#include "qobjectviewpoll.h"

#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class IfPolonGetConnectionStates;
class LocalSettingsInterface;
class QCoreTask;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The fire-alarm control panels of one Polon integration ("PolonConfigView.<object>..<device>"):
// the panel list (POLON 4000 panels on the device's serial ports, POLON 6000 panels on the
// network) sent whole on the host's apply(), each panel's connection state (one request at a time,
// the next 5000 ms after the previous answer), the import of a panel configuration file and a
// panel's own configuration page. Without its object the form is disabled and nothing is sent.
class QPolonConfigView : public QWidget
{
    Q_OBJECT

public:
    // Item data of a panel: module key, serial port (-1 for POLON 6000), address, network port.
    enum Role { KeyRole = Qt::UserRole, SerialPortRole, AddressRole, PortRole };
    static constexpr int PollDelayMs = 5000;

    QPolonConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QPolonConfigView() override;

    QWidget* control(const QString& name) const { return findChild<QWidget*>(name); }
    QListWidget* modules() const { return m_modules; }
    IfObjectProxy* proxy() const { return m_proxy; }

signals:
    void moduleListChanged();

public slots:
    void connectionStatesRequest();
    void applySettings();
    void currentModuleChanged();
    void addSerialPort();
    void editModule(QListWidgetItem* item);
    void editModule();
    void removeSerialPort();
    void importConfiguration();
    void showConfigView();

private:
    void buildForm();
    void loadModules();
    void statesCompleted();
    bool hostChanged() const;
    QString defaultText4000(int serialPort) const;
    // The local identifier of the device the integration keys as the panel's.
    QString panelDevice(const QString& key) const;
    QListWidgetItem* addItem4000(const QString& key, const QString& name, int serialPort);
    QListWidgetItem* addItem6000(const QString& key, const QString& name, const QString& address, int port);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QWidget* m_host = nullptr;
    QPolledRequest<IfPolonGetConnectionStates> m_statesRequest;
    std::unique_ptr<QCoreTask> m_pollTask;
    QListWidget* m_modules = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_configButton = nullptr;
};
