#pragma once

// The serial line combos the two Modbus views share, and the model's display text.

#include "modbus/qmodbusmessages.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>

namespace QModbusForms {

inline QString modelText(const QModbusHwModel& m)
{
    return QStringLiteral("%1 %2").arg(m.manufacturer, m.model);
}

// Rates and data bits carry no item data: they are read back from their texts.
template <class View>
void fillLine(QComboBox* baud, QComboBox* dataBits, QComboBox* parity, QComboBox* stopBits)
{
    for (const char* rate : { "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200" })
        baud->addItem(View::tr(rate));
    baud->setCurrentIndex(4);
    for (const char* bits : { "5", "6", "7", "8" })
        dataBits->addItem(View::tr(bits));
    dataBits->setCurrentIndex(3);
    parity->addItem(View::tr("No parity"), 0);
    parity->addItem(View::tr("Even parity"), 2);
    parity->addItem(View::tr("Odd parity"), 3);
    parity->addItem(View::tr("Space parity"), 4);
    parity->addItem(View::tr("Mark parity"), 5);
    parity->setCurrentIndex(1);
    stopBits->addItem(View::tr("1"), 1);
    stopBits->addItem(View::tr("1.5"), 3);
    stopBits->addItem(View::tr("2"), 2);
    stopBits->setCurrentIndex(0);
}

inline QModbusRtuConfig rtuConfig(const QComboBox* port, const QComboBox* baud, const QComboBox* dataBits,
    const QComboBox* parity, const QComboBox* stopBits, int serverAddress)
{
    QModbusRtuConfig c;
    c.portName = port->currentText();
    c.parity = parity->currentData().toInt();
    c.baudRate = baud->currentText().toInt();
    c.dataBits = dataBits->currentText().toInt();
    c.stopBits = stopBits->currentData().toInt();
    c.serverAddress = serverAddress;
    return c;
}

} // namespace QModbusForms
