#pragma once

// What the Modbus add and configuration views share: the device's serial line combos, the model's
// display text, the view's engine object and the host's Apply, and running one command on it.

#include "modbus/qmodbusmessages.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "ifunknown.h"
#include "interfaces/huxinterface.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>

class IfCmd;
class IfObjectProxy;
class QWidget;

namespace QModbusForms {

// The remote device's maker and model as one line of the model list and of the page: each cut at
// 256 characters, far past any real name, so that a text of megabytes never reaches the widgets.
constexpr int MaxModelChars = 256;
inline QString modelText(const QModbusHwModel& m)
{
    return QStringLiteral("%1 %2").arg(QStringHelpers::boundedText(m.manufacturer, MaxModelChars),
        QStringHelpers::boundedText(m.model, MaxModelChars));
}

// The serial line of an RTU device: the port and its four line settings.
struct SerialLine
{
    QComboBox* port = nullptr;
    QComboBox* baud = nullptr;
    QComboBox* dataBits = nullptr;
    QComboBox* parity = nullptr;
    QComboBox* stopBits = nullptr;

    // Rates and data bits carry no item data: they are read back from their texts.
    template <class View> static SerialLine create(QWidget* parent)
    {
        SerialLine line;
        line.make(parent);
        for (const char* rate : { "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200" })
            line.baud->addItem(View::tr(rate));
        line.baud->setCurrentIndex(4);
        for (const char* bits : { "5", "6", "7", "8" })
            line.dataBits->addItem(View::tr(bits));
        line.dataBits->setCurrentIndex(3);
        line.parity->addItem(View::tr("No parity"), 0);
        line.parity->addItem(View::tr("Even parity"), 2);
        line.parity->addItem(View::tr("Odd parity"), 3);
        line.parity->addItem(View::tr("Space parity"), 4);
        line.parity->addItem(View::tr("Mark parity"), 5);
        line.parity->setCurrentIndex(1);
        line.stopBits->addItem(View::tr("1"), 1);
        line.stopBits->addItem(View::tr("1.5"), 3);
        line.stopBits->addItem(View::tr("2"), 2);
        line.stopBits->setCurrentIndex(0);
        return line;
    }

    QModbusRtuConfig config(int serverAddress) const;
    // Selects what c names; an entry the combos do not hold leaves them unselected.
    void select(const QModbusRtuConfig& c) const;

private:
    void make(QWidget* parent);
};

// The engine object named after the first "." of the view name (null, with an assertion logged,
// when it is not there), and the host's Apply connected to the view's slot.
IfObjectProxy* bindObject(HuxInterface* app, const QString& viewName, QWidget* view, QWidget* parent,
    const char* applySlot);
// Sends the command to the object and waits for it; a failure is shown as the engine words it.
bool run(IfCmd* cmd, IfObjectProxy* proxy, QWidget* view, HuxInterface* app);
// Runs the address table dialog over table; true when it was accepted and table changed to its rows.
bool editAddressTable(QModbusAddressTable& table, QWidget* parent);

} // namespace QModbusForms
