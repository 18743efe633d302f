#include "manager/qhardwarechannelmanagerdialog.h"

#include "manager/qhardwaremanagerconfigview.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

int askNumber(QWidget* parent, const QString& title, const QString& label, int value, int minimum, int maximum,
    bool* ok)
{
    return QModalPrompts::getInt(parent, title, label, value, minimum, maximum, 1, ok);
}

QHardwareChannelManagerDialog::NumberInput& numberInput()
{
    static QHardwareChannelManagerDialog::NumberInput input = &askNumber;
    return input;
}

QIcon iconOf(HuxInterface* app, const QString& name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}

} // namespace

QHardwareChannelManagerDialog::QHardwareChannelManagerDialog(QHardwareManagerConfigView* view, HuxInterface* app,
    const QHardwareChannel& channel)
    : QDialog(view)
    , m_view(view)
    , m_app(app)
    , m_channel(channel)
{
    setWindowTitle(tr("Assign DVR channel"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_italic = font();
    m_italic.setItalic(true);
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("channelTree"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels({ tr("DVR channel"), tr("Hardware device"), tr("Address"), tr("Channel") });
    m_tree->header()->hide();
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAnimated(true);
    m_tree->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_tree);
    layout->addWidget(new QLabel(tr("Double click on selected item to choose DVR channel"), this));
    // The limit mirrors the engine: video channels stop at its camera count, every type at its range.
    m_limit = channel.channelType == QLatin1String("video") ? view->maxVideoChannelCount() : 65535;
    m_limit = std::min(m_limit, int(MaxChannelNumber));
    buildList();
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QHardwareChannelManagerDialog::itemDoubleClicked);
}

void QHardwareChannelManagerDialog::setNumberInput(NumberInput input)
{
    numberInput() = input ? std::move(input) : NumberInput(&askNumber);
}

QString QHardwareChannelManagerDialog::addNewText(const QString& type)
{
    if (type == QLatin1String("video"))
        return tr("(Add new camera...)");
    if (type == QLatin1String("audio"))
        return tr("(Add new sound channel...)");
    if (type == QLatin1String("input"))
        return tr("(Add new alarm input...)");
    if (type == QLatin1String("output"))
        return tr("(Add new output switch...)");
    if (type == QLatin1String("serial"))
        return tr("(Add new serial port...) ");
    if (type == QLatin1String("sensor"))
        return tr("(Add new sensor...) ");
    return tr("(Add new ...)");
}

void QHardwareChannelManagerDialog::buildList()
{
    auto* off = new QTreeWidgetItem(m_tree);
    off->setText(0, tr("(Turn off)"));
    off->setFont(0, m_italic);
    off->setIcon(0, iconOf(m_app, QStringLiteral("no")));
    off->setData(0, Qt::UserRole, int(TurnOffValue));

    auto* add = new QTreeWidgetItem(m_tree);
    add->setText(0, addNewText(m_channel.channelType));
    add->setFont(0, m_italic);
    add->setIcon(0, iconOf(m_app, QStringLiteral("add")));
    add->setData(0, Qt::UserRole, int(AddNewValue));
    add->setSelected(true);

    IfDeviceInfo* device = m_view->channelDevice();
    const QBitArray mask = device ? device->mask(m_channel.channelType, 3, -1) : QBitArray();
    const int count = QHardwareManagerState::channelRowCount(mask, m_limit);
    for (int i = 0; i < count; ++i) {
        auto* row = new QTreeWidgetItem(m_tree);
        row->setText(0, QHardwareManagerConfigView::channelCaption(m_channel.channelType, i));
        if (device)
            row->setIcon(0, iconOf(m_app, device->channelObject(m_channel.channelType, i, -1)));
        row->setToolTip(0, m_view->channelDescription(m_channel.channelType, i));
        row->setData(0, Qt::UserRole, i);
        const QHardwareChannel connected = m_view->connectedHardwareChannel(m_channel.channelType, i);
        if (connected.hardwareId.isEmpty())
            continue;
        const QHardwareDeviceData d = m_view->findDevice(connected.hardwareId);
        row->setText(1, d.manufacturer + QLatin1Char(' ') + d.model);
        row->setIcon(1, iconOf(m_app, QStringLiteral("link")));
        row->setText(2, d.address);
        row->setText(3, m_view->hardwareChannelName(connected));
        for (int c = 1; c <= 3; ++c)
            row->setFont(c, m_italic);
        if (connected.channelType == m_channel.channelType && connected.hardwareId == m_channel.hardwareId
            && connected.channel == m_channel.channel)
            row->setSelected(true);
    }
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        m_tree->resizeColumnToContents(c);
        m_tree->setColumnWidth(c, m_tree->columnWidth(c) + 20);
    }
}

void QHardwareChannelManagerDialog::itemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    m_result = item->data(0, Qt::UserRole).toInt();
    if (m_result == AddNewValue) {
        bool ok = false;
        // The dialog may go while the prompt runs (its parent is deleted): nothing more is set.
        QPointer<QHardwareChannelManagerDialog> self(this);
        const int number = numberInput()(this, tr("Enter channel number"), tr("Element number:"),
            m_tree->topLevelItemCount() - 1, 1, std::max(1, m_limit), &ok);
        if (!self)
            return;
        if (!ok) {
            m_result = TurnOffValue;
            return;
        }
        m_result = number - 1;
    }
    accept();
}
