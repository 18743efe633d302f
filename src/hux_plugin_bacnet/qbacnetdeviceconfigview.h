#pragma once

#include "bacnet/qbacnetmessages.h"
#include "qcontextdata.h"

#include <QtCore/QMap>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLineEdit;

// One BACnet device, opened as "BacnetDeviceConfigView.<object of that device>": its name (edited
// and written on every apply of the host), instance number, address and manufacturer.
class QBacnetDeviceConfigView : public QWidget
{
    Q_OBJECT

public:
    QBacnetDeviceConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QBacnetDeviceConfigView() override;

    const QBacnetDeviceConfig& device() const { return m_device; }

public slots:
    void setConfig();

private:
    void load();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QBacnetDeviceConfig m_device;
    QMap<QString, QString> m_types;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_id = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_type = nullptr;
};
