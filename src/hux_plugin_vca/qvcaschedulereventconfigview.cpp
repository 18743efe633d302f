#include "qvcaschedulereventconfigview.h"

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

QVcaSchedulerEventConfigView::QVcaSchedulerEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QVcaSchedulerEventConfigView"));
    setWindowTitle(tr("VCA Event"));
    resize(289, 270);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto label = [this](const char* objectName, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
    };
    auto combo = [this](const char* objectName) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(objectName));
        return box;
    };
    m_device = combo("deviceComboBox");
    m_remoteButton = new QToolButton(this);
    m_remoteButton->setObjectName(QStringLiteral("remoteElementButton"));
    m_remoteButton->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remoteButton->setText(tr("Add remote element..."));
    m_remoteButton->setToolTip(tr("Add remote element..."));
    auto* deviceRow = new QHBoxLayout();
    deviceRow->setObjectName(QStringLiteral("horizontalLayout"));
    deviceRow->addWidget(m_device, 1);
    deviceRow->addWidget(m_remoteButton);
    m_source = new QSpinBox(this);
    m_source->setObjectName(QStringLiteral("sourceSpinBox"));
    m_source->setMinimum(0);
    m_source->setPrefix(tr("Camera "));
    m_source->setSpecialValueText(tr("All cameras"));
    m_type = combo("typeComboBox");
    m_rule = combo("ruleComboBox");
    m_zone = combo("zoneComboBox");
    m_class = combo("classComboBox");
    m_maxDuration = new QSpinBox(this);
    m_maxDuration->setObjectName(QStringLiteral("maxDurationSpinBox"));
    m_maxDuration->setRange(1, 9999);
    m_maxDuration->setSuffix(tr(" sec."));
    form->addRow(label("deviceLabel", tr("Device:")), deviceRow);
    form->addRow(label("sourceLabel", tr("Source:")), m_source);
    form->addRow(label("typeLabel", tr("Type:")), m_type);
    form->addRow(label("ruleLabel", tr("Rule:")), m_rule);
    form->addRow(label("zoneLabel", tr("Zone:")), m_zone);
    form->addRow(label("classLabel", tr("Class:")), m_class);
    form->addRow(label("maxDurationLabel", tr("End VCA rule if is active longer than :")));
    form->addRow(QString(), m_maxDuration);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QVcaSchedulerEventConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_source, QOverload<int>::of(&QSpinBox::valueChanged), this, &QVcaSchedulerEventConfigView::sourceChanged);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
    fillTypes(QString());
    fillFiltered(m_rule, {}, QString());
    fillFiltered(m_zone, {}, QString());
    fillFiltered(m_class, {}, QString());
}

QVcaSchedulerEventConfigView::~QVcaSchedulerEventConfigView() = default;

void QVcaSchedulerEventConfigView::logAssert(const QString& text) const
{
    const QString line = text + QStringLiteral(" failed at ") + QString::fromLatin1(__FILE__);
    if (m_app && m_app->log())
        m_app->log()->write(line);
    else
        qWarning("%s", qPrintable(line));
}

IfVcaGetSchedulerEvent* QVcaSchedulerEventConfigView::read(const QString& deviceToDescribe)
{
    IfVcaGetSchedulerEvent* cmd = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return nullptr;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    cmd->req().deviceToDescribe = deviceToDescribe;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!")))
        return cmd;
    cmd->release();
    return nullptr;
}

void QVcaSchedulerEventConfigView::load()
{
    if (!m_proxy) {
        logAssert(QStringLiteral("Q_ASSERTL(m_proxy)"));
        return;
    }
    if (IfVcaGetSchedulerEvent* cmd = read(QString())) {
        const QVcaGetSchedulerEventRes& res = cmd->res();
        {
            const QSignalBlocker blocker(m_device);
            m_device->clear();
            int current = 0;
            for (int i = 0; i < res.devices.size(); ++i) {
                m_device->addItem(res.devices.at(i).name, res.devices.at(i).id);
                if (res.devices.at(i).id == res.deviceId)
                    current = i;
            }
            if (m_device->count() > 0)
                m_device->setCurrentIndex(current);
        }
        // A stored camera beyond the box's range shows its largest value.
        const qint64 source = qBound<qint64>(-1, res.source, m_source->maximum() - 1);
        {
            const QSignalBlocker blocker(m_source);
            m_source->setValue(int(source + 1));
        }
        m_maxDuration->setValue(int(qBound<qint64>(0, res.maxDuration / 1000, 9999)));
        m_storedType = res.type;
        m_storedRule = res.rule;
        m_storedZone = res.zone;
        m_storedClass = res.classId;
        cmd->release();
    }
    if (!m_deviceConnected) {
        connect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QVcaSchedulerEventConfigView::loadRules);
        m_deviceConnected = true;
    }
    loadRules();
}

void QVcaSchedulerEventConfigView::loadRules()
{
    if (!m_proxy)
        return;
    const QString device = m_device->currentIndex() >= 0 ? m_device->currentData().toString() : QString();
    IfVcaGetSchedulerEvent* cmd = read(device);
    if (!cmd)
        return;
    const QVcaGetSchedulerEventRes& res = cmd->res();
    m_types = res.types;
    m_rules = res.rules;
    m_zones = res.zones;
    m_classes = res.classes;
    cmd->release();
    fillTypes(m_storedType);
    fillFiltered(m_rule, m_rules, m_storedRule);
    fillFiltered(m_zone, m_zones, m_storedZone);
    fillFiltered(m_class, m_classes, m_storedClass);
}

void QVcaSchedulerEventConfigView::fillTypes(const QString& wanted)
{
    m_type->clear();
    m_type->addItem(tr("All"), QString());
    m_type->setCurrentIndex(0);
    for (const QVcaIdName& type : m_types) {
        m_type->addItem(type.name, type.id);
        if (type.id == wanted)
            m_type->setCurrentIndex(m_type->count() - 1);
    }
}

void QVcaSchedulerEventConfigView::fillFiltered(QComboBox* box, const QList<QVcaElementInfo>& items, const QString& wanted)
{
    box->clear();
    box->addItem(tr("All"), QString());
    box->setCurrentIndex(0);
    const int camera = m_source->value() - 1;
    for (const QVcaElementInfo& item : items) {
        // An item whose camera bytes stop short of the camera does not exist there.
        if (camera >= 0 && (camera >= item.sources.size() || item.sources.at(camera) == 0))
            continue;
        box->addItem(item.name, item.name);
        if (item.name == wanted)
            box->setCurrentIndex(box->count() - 1);
    }
}

void QVcaSchedulerEventConfigView::sourceChanged(int)
{
    fillFiltered(m_rule, m_rules, m_rule->currentText());
    fillFiltered(m_zone, m_zones, m_zone->currentText());
    fillFiltered(m_class, m_classes, m_class->currentText());
}

QString QVcaSchedulerEventConfigView::chosenData(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentData().toString() : QString();
}

void QVcaSchedulerEventConfigView::accept()
{
    IfVcaSetSchedulerEvent* cmd = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        QDialog::accept();
        return;
    }
    QVcaSetSchedulerEventReq& req = cmd->req();
    req.taskId = m_taskId;
    req.eventId = m_itemId;
    req.source = m_source->value() - 1;
    req.maxDuration = qint64(m_maxDuration->value()) * 1000;
    req.deviceId = m_device->currentIndex() >= 0 ? m_device->currentData().toString() : QString();
    req.type = chosenData(m_type);
    req.rule = chosenData(m_rule);
    req.zone = chosenData(m_zone);
    req.classId = chosenData(m_class);
    if (m_proxy) {
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
    }
    cmd->release();
    QDialog::accept();
}
