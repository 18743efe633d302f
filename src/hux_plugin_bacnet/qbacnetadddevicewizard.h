#pragma once

#include "bacnet/qbacnetmessages.h"

#include <QtCore/QList>
#include <QtWidgets/QWizard>

class HuxInterface;
class IfObjectProxy;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// Adds a BACnet device: the first page discovers the devices on the remote device's network, the
// second proposes the picked one's instance number, address and port with a name and a type.
class QBacnetAddDeviceWizard : public QWizard
{
    Q_OBJECT

public:
    QBacnetAddDeviceWizard(HuxInterface* app, IfObjectProxy* proxy, QWidget* parent = nullptr);
    ~QBacnetAddDeviceWizard() override;

    // All 0 and empty until the wizard is accepted.
    const QBacnetDeviceConfig& result() const { return m_result; }
    const QList<QBacnetDeviceInfo>& found() const { return m_found; }

    QTreeWidget* devicesWidget() const { return m_devices; }
    QSpinBox* idBox() const { return m_id; }
    QSpinBox* portBox() const { return m_port; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* typeBox() const { return m_type; }

public slots:
    void discoverDevices();
    void done(int result) override;

protected:
    void initializePage(int id) override;

private:
    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QBacnetDeviceConfig m_result;
    QList<QBacnetDeviceInfo> m_found;
    QTreeWidget* m_devices = nullptr;
    QPushButton* m_search = nullptr;
    QSpinBox* m_id = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
};
