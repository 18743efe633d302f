#include "qvcaschedulercounterconfigview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

template <class Cmd> QIfPtr<Cmd> makeCommand(HuxInterface* app)
{
    Cmd* cmd = nullptr;
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return QIfPtr<Cmd>();
    return QIfPtr<Cmd>::adopt(cmd);
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

QDialogButtonBox* makeButtons(QDialog* dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

QVcaSchedulerCounterViewBase::QVcaSchedulerCounterViewBase(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setWindowTitle(tr("VCA Counter"));
}

QLayout* QVcaSchedulerCounterViewBase::makeDeviceRow()
{
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("deviceComboBox"));
    m_remoteButton = new QToolButton(this);
    m_remoteButton->setObjectName(QStringLiteral("remoteElementButton"));
    m_remoteButton->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remoteButton->setText(tr("Add remote element..."));
    m_remoteButton->setToolTip(tr("Add remote element..."));
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
    auto* row = new QHBoxLayout();
    row->addWidget(m_device, 1);
    row->addWidget(m_remoteButton);
    return row;
}

QComboBox* QVcaSchedulerCounterViewBase::makeCounterBox()
{
    m_counter = new QComboBox(this);
    m_counter->setObjectName(QStringLiteral("counterComboBox"));
    return m_counter;
}

void QVcaSchedulerCounterViewBase::logAssert(const QString& text) const
{
    const QString line = text + QStringLiteral(" failed at ") + QString::fromLatin1(__FILE__);
    if (m_app && m_app->log())
        m_app->log()->write(line);
    else
        qWarning("%s", qPrintable(line));
}

QString QVcaSchedulerCounterViewBase::currentDevice() const
{
    return m_device->currentIndex() >= 0 ? m_device->currentData().toString() : QString();
}

void QVcaSchedulerCounterViewBase::fillCounters(const QStringList& names, const QString& wanted)
{
    m_counter->clear();
    int current = -1;
    for (int i = 0; i < names.size(); ++i) {
        m_counter->addItem(names.at(i));
        if (names.at(i) == wanted)
            current = i;
    }
    m_counter->setCurrentIndex(current);
}

void QVcaSchedulerCounterViewBase::selectData(QComboBox* box, int value)
{
    box->setCurrentIndex(box->findData(value));
}

void QVcaSchedulerCounterViewBase::load()
{
    if (!m_proxy) {
        logAssert(QStringLiteral("Q_ASSERTL(m_proxy)"));
        return;
    }
    const Read r = read(currentDevice());
    {
        const QSignalBlocker blocker(m_device);
        m_device->clear();
        int current = r.devices.isEmpty() ? -1 : 0;
        for (int i = 0; i < r.devices.size(); ++i) {
            m_device->addItem(r.devices.at(i).name, r.devices.at(i).id);
            if (r.devices.at(i).id == r.deviceId)
                current = i;
        }
        // A new item has no device yet: none is current.
        m_device->setCurrentIndex(r.deviceId.isEmpty() ? -1 : current);
    }
    showValues(r);
    fillCounters(r.counters, r.counterName);
    if (!m_deviceConnected) {
        connect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QVcaSchedulerCounterViewBase::loadCounters);
        m_deviceConnected = true;
    }
}

void QVcaSchedulerCounterViewBase::loadCounters()
{
    if (!m_proxy)
        return;
    const Read r = read(currentDevice());
    fillCounters(r.counters, r.counterName);
}

QVcaSchedulerCounterConfigView::QVcaSchedulerCounterConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QVcaSchedulerCounterViewBase(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QVcaSchedulerCounterConfigView"));
    resize(454, 271);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(makeLabel(this, "deviceLabel", tr("Device:")), makeDeviceRow());
    form->addRow(makeLabel(this, "counterLabel", tr("Counter:")), makeCounterBox());
    m_operation = new QComboBox(this);
    m_operation->setObjectName(QStringLiteral("operationComboBox"));
    m_operation->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_operation->addItem(tr("is greater than"), int(VcaTriggerGreater));
    m_operation->addItem(tr("is less than"), int(VcaTriggerLess));
    m_operation->addItem(tr("is equal to"), int(VcaTriggerEqual));
    m_value = new QSpinBox(this);
    m_value->setObjectName(QStringLiteral("valueSpinBox"));
    m_value->setRange(-999999999, 999999999);
    auto* valueRow = new QHBoxLayout();
    valueRow->addWidget(m_operation);
    valueRow->addWidget(m_value);
    form->addRow(makeLabel(this, "counterValueLabel", tr("Value")), valueRow);
    QLabel* desc = makeLabel(this, "descLabel",
        tr("<p>System can raise an alarm when <span style=\"font-weight:600;\">Counter</span> value is below or "
           "above certain threshold at the end of counting period.</p><p>This applies only to counters with "
           "defined <span style=\"font-weight:600;\">&quot;Counter reset interval&quot;</span>. </p>"));
    desc->setWordWrap(true);
    desc->setTextFormat(Qt::RichText);
    form->addRow(desc);
    layout->addLayout(form);
    connect(makeButtons(this, layout), &QDialogButtonBox::accepted, this, &QVcaSchedulerCounterConfigView::accept);
    m_operation->setCurrentIndex(-1);
}

QVcaSchedulerCounterViewBase::Read QVcaSchedulerCounterConfigView::read(const QString& deviceToDescribe)
{
    Read r;
    QIfPtr<IfVcaGetSchedulerCounter> cmd = makeCommand<IfVcaGetSchedulerCounter>(m_app);
    if (!cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return r;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    cmd->req().deviceToDescribe = deviceToDescribe;
    m_proxy->send(cmd.get());
    // A failed read fills the form from an empty answer.
    if (executeCmd(cmd.get(), this, m_app->log(), tr("Unable to get configuration!"))) {
        const QVcaGetSchedulerCounterRes& res = cmd->res();
        r.counterName = res.counterName;
        r.deviceId = res.deviceId;
        r.devices = res.devices;
        r.counters = res.counters;
        r.value = res.triggerValue;
        r.op = res.triggerOp;
    }
    return r;
}

void QVcaSchedulerCounterConfigView::showValues(const Read& r)
{
    m_value->setValue(r.value);
    selectData(m_operation, r.op);
}

void QVcaSchedulerCounterConfigView::accept()
{
    QIfPtr<IfVcaSetSchedulerCounter> cmd = makeCommand<IfVcaSetSchedulerCounter>(m_app);
    if (!cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        QDialog::accept();
        return;
    }
    QVcaSetSchedulerCounterReq& req = cmd->req();
    req.taskId = m_taskId;
    req.eventId = m_itemId;
    req.deviceId = currentDevice();
    req.counterName = m_counter->currentIndex() >= 0 ? m_counter->currentText() : QString();
    req.triggerValue = m_value->value();
    req.triggerOp = m_operation->currentIndex() >= 0 ? m_operation->currentData().toInt() : 0;
    if (m_proxy) {
        m_proxy->send(cmd.get());
        executeCmd(cmd.get(), this, m_app->log(), tr("Unable to set configuration!"));
    }
    QDialog::accept();
}

QVcaSchedulerCounterActionConfigView::QVcaSchedulerCounterActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QVcaSchedulerCounterViewBase(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QVcaSchedulerCounterActionConfigView"));
    resize(336, 176);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(makeLabel(this, "deviceLabel", tr("Device:")), makeDeviceRow());
    form->addRow(makeLabel(this, "counterLabel", tr("Counter:")), makeCounterBox());
    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("actionComboBox"));
    m_action->addItem(QIcon(QStringLiteral(":/icons/delete.png")), tr("Reset"), int(VcaCounterReset));
    m_action->addItem(QIcon(QStringLiteral(":/icons/add.png")), tr("Increment"), int(VcaCounterIncrement));
    m_action->addItem(QIcon(QStringLiteral(":/icons/exit.png")), tr("Decrement"), int(VcaCounterDecrement));
    m_action->setCurrentIndex(-1);
    form->addRow(makeLabel(this, "actionLabel", tr("Action:")), m_action);
    layout->addLayout(form);
    connect(makeButtons(this, layout), &QDialogButtonBox::accepted, this,
        &QVcaSchedulerCounterActionConfigView::accept);
}

QVcaSchedulerCounterViewBase::Read QVcaSchedulerCounterActionConfigView::read(const QString& deviceToDescribe)
{
    Read r;
    QIfPtr<IfVcaGetSchedulerCounterAction> cmd = makeCommand<IfVcaGetSchedulerCounterAction>(m_app);
    if (!cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return r;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    cmd->req().deviceToDescribe = deviceToDescribe;
    m_proxy->send(cmd.get());
    if (executeCmd(cmd.get(), this, m_app->log(), tr("Unable to get configuration!"))) {
        const QVcaGetSchedulerCounterActionRes& res = cmd->res();
        r.counterName = res.counterName;
        r.deviceId = res.deviceId;
        r.devices = res.devices;
        r.counters = res.counters;
        r.value = res.action;
    }
    return r;
}

void QVcaSchedulerCounterActionConfigView::showValues(const Read& r) { selectData(m_action, r.value); }

void QVcaSchedulerCounterActionConfigView::accept()
{
    QIfPtr<IfVcaSetSchedulerCounterAction> cmd = makeCommand<IfVcaSetSchedulerCounterAction>(m_app);
    if (!cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        QDialog::accept();
        return;
    }
    QVcaSetSchedulerCounterActionReq& req = cmd->req();
    req.taskId = m_taskId;
    req.actionId = m_itemId;
    req.deviceId = currentDevice();
    req.counterName = m_counter->currentIndex() >= 0 ? m_counter->currentText() : QString();
    req.action = m_action->currentIndex() >= 0 ? m_action->currentData().toInt() : 0;
    if (m_proxy) {
        m_proxy->send(cmd.get());
        executeCmd(cmd.get(), this, m_app->log(), tr("Unable to set configuration!"));
    }
    QDialog::accept();
}
