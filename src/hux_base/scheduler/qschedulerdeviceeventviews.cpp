#include "scheduler/qschedulerdeviceeventviews.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifvideochannelservice.h"
#include "dialogs/qcmddialog.h"
#include "scheduler/qschedulerviewcommands.h"
#include "qgenericviewfactory.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

using QSchedulerViewCommands::chooserRow;
using QSchedulerViewCommands::remoteButton;
using QSchedulerViewCommands::run;
using QSchedulerViewCommands::setUpChooser;
using QSchedulerViewCommands::setUpSecondsBox;
using QSchedulerViewCommands::eventCommand;
using QSchedulerViewCommands::getEvent;
// These dialogs warn when the engine's message set lacks a command or the dialog its scheduler.
constexpr bool Warns = true;

QComboBox* makeStateBox(QWidget* parent, const QString& name, const QString& off, const QString& on,
    const QString& offIcon, const QString& onIcon)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItem(offIcon.isEmpty() ? QIcon() : QIcon(offIcon), off);
    box->addItem(onIcon.isEmpty() ? QIcon() : QIcon(onIcon), on);
    return box;
}

} // namespace

QSchedulerDeviceEventConfigView::QSchedulerDeviceEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent, const QString& title, const QString& chooserLabel,
    const QString& timeLabel)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_form(new QFormLayout)
    , m_comboBox(new QXmlComboBox(this))
    , m_remoteButton(remoteButton(this))
    , m_spinBox(new QSpinBox(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this))
{
    setWindowTitle(title);
    setUpChooser(m_comboBox, "comboBox", app);
    setUpSecondsBox(m_spinBox);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_form->addRow(chooserLabel, chooserRow(m_comboBox, m_remoteButton));
    m_form->addRow(timeLabel, m_spinBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerDeviceEventConfigView::configureEvent);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

void QSchedulerDeviceEventConfigView::showObjects(const QString& xml, const QString& selected)
{
    m_comboBox->setContent(xml, true, false);
    m_comboBox->setSelectedObject(selected);
}

// --- output ---

QSchedulerOutputEventConfigView::QSchedulerOutputEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceEventConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("Configure event"), tr("Output:"), tr("Invoke after:"))
    , m_stateBox(makeStateBox(this, QStringLiteral("outputStateComboBox"), tr("switched off"), tr("switched on"),
          QStringLiteral(":/icons/off_output.png"), QStringLiteral(":/icons/on_output.png")))
{
    auto* label = new QLabel(tr("Invoke when output is:"), this);
    label->setObjectName(QStringLiteral("outputIsActiveLabel"));
    m_form->insertRow(1, label, m_stateBox);
    layout()->addWidget(m_buttonBox);
}

ViewFactoryInterface* QSchedulerOutputEventConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerOutputEventConfigView>(root, flags);
}

void QSchedulerOutputEventConfigView::load()
{
    const auto reply = getEvent<IfSchedulerGetOutputEvent>(this, m_app, Warns);
    if (!reply)
        return;
    showObjects(reply->res().outputs, reply->res().output);
    m_spinBox->setValue(reply->res().activationTime);
    m_stateBox->setCurrentIndex(reply->res().activated ? 1 : 0);
}

void QSchedulerOutputEventConfigView::configureEvent()
{
    const auto set = eventCommand<IfSchedulerSetOutputEvent>(this, m_app, Warns);
    if (!set)
        return;
    set->req().output = m_comboBox->selectedObject();
    set->req().activationTime = m_spinBox->value();
    set->req().activated = m_stateBox->currentIndex() != 0;
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}

// --- input ---

QSchedulerInputEventConfigView::QSchedulerInputEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceEventConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("Configure event"), tr("Input:"), tr("Invoke after:"))
    , m_stateBox(makeStateBox(this, QStringLiteral("inputStateComboBox"), tr("inactivated"), tr("activated"),
          QString(), QString()))
{
    auto* label = new QLabel(tr("Invoke when input is:"), this);
    label->setObjectName(QStringLiteral("inputIsActiveLabel"));
    m_form->insertRow(1, label, m_stateBox);
    layout()->addWidget(m_buttonBox);
}

ViewFactoryInterface* QSchedulerInputEventConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerInputEventConfigView>(root, flags);
}

void QSchedulerInputEventConfigView::load()
{
    const auto reply = getEvent<IfSchedulerGetInputEvent>(this, m_app, Warns);
    if (!reply)
        return;
    showObjects(reply->res().inputs, reply->res().input);
    m_spinBox->setValue(reply->res().activationTime);
    m_stateBox->setCurrentIndex(reply->res().activated ? 1 : 0);
}

void QSchedulerInputEventConfigView::configureEvent()
{
    const auto set = eventCommand<IfSchedulerSetInputEvent>(this, m_app, Warns);
    if (!set)
        return;
    set->req().input = m_comboBox->selectedObject();
    set->req().activationTime = m_spinBox->value();
    set->req().activated = m_stateBox->currentIndex() != 0;
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}

// --- motion ---

QSchedulerVideoMotionConfigView::QSchedulerVideoMotionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceEventConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("Motion detection"), tr("Video channel:"), tr("Activate after:"))
{
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    for (int n = 1; n <= MaxWindows; ++n) {
        auto* box = new QCheckBox(tr("Motion window %1").arg(n), this);
        box->setVisible(false);
        grid->addWidget(box, (n - 1) / 4, (n - 1) % 4);
        m_windows << box;
    }
    auto* main = static_cast<QVBoxLayout*>(layout());
    main->addLayout(grid);
    main->addWidget(m_buttonBox);
    connect(m_comboBox, &QXmlComboBox::currentItemChanged, this,
        &QSchedulerVideoMotionConfigView::videoChannelChanged);
}

ViewFactoryInterface* QSchedulerVideoMotionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerVideoMotionConfigView>(root, flags);
}

void QSchedulerVideoMotionConfigView::videoChannelChanged(const QString& object)
{
    m_windowCount = 0;
    IfVideoChannel* channel = nullptr;
    if (!object.isEmpty() && m_app && m_app->core() && m_app->core()->objects()
        && m_app->core()->objects()->object(object, &channel) && channel) {
        const QIfPtr<IfVideoChannel> held = QIfPtr<IfVideoChannel>::adopt(channel);
        m_windowCount = std::clamp(held->motionWindowCount(), 0, int(MaxWindows));
    }
    // Boxes are only shown or hidden here; what was checked stays checked.
    for (int i = 0; i < m_windows.size(); ++i)
        m_windows[i]->setVisible(i < m_windowCount);
}

qint32 QSchedulerVideoMotionConfigView::windowMask() const
{
    quint32 mask = 0;
    for (int i = 0; i < m_windowCount; ++i) {
        if (m_windows[i]->isChecked())
            mask |= 1u << i;
    }
    return qint32(mask);
}

void QSchedulerVideoMotionConfigView::load()
{
    const auto reply = getEvent<IfSchedulerGetVideoMotionEvent>(this, m_app, Warns);
    if (!reply)
        return;
    // Selecting the stored camera shows its windows before the mask is applied.
    showObjects(reply->res().channels, reply->res().video);
    videoChannelChanged(m_comboBox->selectedObject());
    m_spinBox->setValue(reply->res().activationTime);
    const quint32 mask = quint32(reply->res().windowMask);
    for (int i = 0; i < m_windowCount; ++i)
        m_windows[i]->setChecked(mask & (1u << i));
}

void QSchedulerVideoMotionConfigView::configureEvent()
{
    const auto set = eventCommand<IfSchedulerSetVideoMotionEvent>(this, m_app, Warns);
    if (!set)
        return;
    set->req().video = m_comboBox->selectedObject();
    set->req().activationTime = m_spinBox->value();
    set->req().windowMask = windowMask();
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}

// --- no signal, no connection ---

QSchedulerVideoNoSignalConfigView::QSchedulerVideoNoSignalConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceEventConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("No video signal"), tr("Video channel:"), tr("Activate after:"))
{
    layout()->addWidget(m_buttonBox);
}

ViewFactoryInterface* QSchedulerVideoNoSignalConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerVideoNoSignalConfigView>(root, flags);
}

void QSchedulerVideoNoSignalConfigView::load()
{
    const auto reply = getEvent<IfSchedulerGetVideoNoSignalEvent>(this, m_app, Warns);
    if (!reply)
        return;
    showObjects(reply->res().channels, reply->res().video);
    m_spinBox->setValue(reply->res().activationTime);
}

void QSchedulerVideoNoSignalConfigView::configureEvent()
{
    const auto set = eventCommand<IfSchedulerSetVideoNoSignalEvent>(this, m_app, Warns);
    if (!set)
        return;
    set->req().video = m_comboBox->selectedObject();
    set->req().activationTime = m_spinBox->value();
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}

QSchedulerNoDeviceConfigView::QSchedulerNoDeviceConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceEventConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("No connection"), tr("Device:"), tr("Activate after:"))
{
    layout()->addWidget(m_buttonBox);
}

ViewFactoryInterface* QSchedulerNoDeviceConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerNoDeviceConfigView>(root, flags);
}

void QSchedulerNoDeviceConfigView::load()
{
    const auto reply = getEvent<IfSchedulerGetNoDeviceEvent>(this, m_app, Warns);
    if (!reply)
        return;
    showObjects(reply->res().devices, reply->res().device);
    m_spinBox->setValue(reply->res().activationTime);
}

void QSchedulerNoDeviceConfigView::configureEvent()
{
    const auto set = eventCommand<IfSchedulerSetNoDeviceEvent>(this, m_app, Warns);
    if (!set)
        return;
    set->req().device = m_comboBox->selectedObject();
    set->req().activationTime = m_spinBox->value();
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}
