#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QPushButton;
class QTreeWidget;

// The BACnet devices that a remote device keeps: listed on opening, added through the wizard,
// removed after a question, and configured in the device's own configuration view. Opened as
// "BacnetManagerView.<object>..<device>".
class QBacnetManagerView : public QWidget
{
    Q_OBJECT

public:
    QBacnetManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QBacnetManagerView() override;

    QTreeWidget* devicesWidget() const { return m_devices; }
    QString deviceId() const { return m_deviceId; }
    // The configuration view that editDevice opens for the current row; empty without one.
    QString configViewName() const;

public slots:
    void addDevice();
    void delDevice();
    void editDevice();

private:
    void refresh();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_deviceId;
    QTreeWidget* m_devices = nullptr;
};
