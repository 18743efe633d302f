#pragma once

#include "polon/qpolonmessages.h"

#include <QtCore/QSet>
#include <QtWidgets/QDialog>

class HuxInterface;
class IfDeviceInfo;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QXmlComboBox;

// One fire-alarm control panel described: name and type, and the network address and port of a
// POLON 6000 panel or the serial port of the integration's device to which a POLON 4000 panel is
// wired (one panel per port). The device's serial ports can be edited and configured from here.
class QPolonModuleConfigDialog : public QDialog
{
    Q_OBJECT

public:
    QPolonModuleConfigDialog(HuxInterface* app, IfDeviceInfo* device, QWidget* parent = nullptr);
    ~QPolonModuleConfigDialog() override;

    void setName(const QString& name);
    void setUsedSerialPorts(const QSet<int>& ports) { m_usedPorts = ports; }
    void setModule4000(const QPolonModule4000& module, bool lockType);
    void setModule6000(const QPolonModule6000& module, bool lockType);
    // 0 POLON 6000, 1 POLON 4000.
    int type() const { return m_type; }
    QPolonModule4000 module4000() const { return m_module4000; }
    QPolonModule6000 module6000() const { return m_module6000; }

    QWidget* control(const QString& name) const { return findChild<QWidget*>(name); }
    // The serial port's channel object name, and back.
    QString serialObject(int port) const;
    int serialNumber(const QString& object) const;

public slots:
    void accept() override;
    void typeChanged(int type);
    void editSerialPorts();
    void configSerialPort();

private:
    void fillSerialPorts();
    void warn(const QString& text);

    HuxInterface* m_app = nullptr;
    IfDeviceInfo* m_device = nullptr;
    int m_type = 0;
    QPolonModule4000 m_module4000;
    QPolonModule6000 m_module6000;
    QSet<int> m_usedPorts;
    QLineEdit* m_name = nullptr;
    QComboBox* m_typeBox = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QSpinBox* m_port = nullptr;
    QLabel* m_serialLabel = nullptr;
    QWidget* m_choosePort = nullptr;
    QXmlComboBox* m_serial = nullptr;
};
