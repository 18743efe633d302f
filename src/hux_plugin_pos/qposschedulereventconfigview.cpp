#include "qposschedulereventconfigview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "pos/qposmessages.h"
#include "qposamount.h"

#include <QtGui/QDoubleValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <limits>

QPosSchedulerEventConfigView::QPosSchedulerEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QPosSchedulerEventConfigView"));
    setWindowTitle(tr("POS"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    auto label = [this](const char* objectName, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
    };
    auto priceEdit = [this](const char* objectName) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(objectName));
        auto* validator = new QDoubleValidator(edit);
        // Exponents would make the typed digits something else than the stored hundredths.
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        return edit;
    };
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("deviceComboBox"));
    m_remoteButton = new QToolButton(this);
    m_remoteButton->setObjectName(QStringLiteral("remoteElementButton"));
    m_remoteButton->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remoteButton->setText(tr("Add remote element..."));
    m_remoteButton->setToolTip(tr("Add remote element..."));
    auto* deviceRow = new QHBoxLayout();
    deviceRow->addWidget(m_device, 1);
    deviceRow->addWidget(m_remoteButton);
    m_pos = new QComboBox(this);
    m_pos->setObjectName(QStringLiteral("posComboBox"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("eventTypeComboBox"));
    m_minPrice = priceEdit("minPriceLineEdit");
    m_maxPrice = priceEdit("maxPriceLineEdit");
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    form->addRow(label("deviceLabel", tr("Device:")), deviceRow);
    form->addRow(label("posLabel", tr("POS:")), m_pos);
    form->addRow(label("eventTypeLabel", tr("Event type:")), m_type);
    form->addRow(label("minPriceLabel", tr("Min. price:")), m_minPrice);
    form->addRow(label("maxPriceLabel", tr("Max. price:")), m_maxPrice);
    form->addRow(label("nameLabel", tr("Name contains:")), m_name);
    layout->addLayout(form);
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QPosSchedulerEventConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
    connect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QPosSchedulerEventConfigView::deviceChanged);
    m_pos->addItem(tr("All"), -1);
    m_type->addItem(tr("All"), -1);
}

void QPosSchedulerEventConfigView::logAssert(const QString& text) const
{
    const QString line = text + QStringLiteral(" failed at ") + QString::fromLatin1(__FILE__);
    if (m_app && m_app->log())
        m_app->log()->write(line);
    else
        qWarning("%s", qPrintable(line));
}

qint32 QPosSchedulerEventConfigView::priceFromText(const QString& text)
{
    qint64 value = 0;
    QPosAmount::fromText(text, 2, &value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return static_cast<qint32>(value);
}

void QPosSchedulerEventConfigView::load()
{
    if (!m_proxy)
        logAssert(QStringLiteral("Q_ASSERTL(m_proxy)"));
    IfPosGetSchedulerEvent* cmd = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    bool done = false;
    if (m_proxy) {
        m_proxy->send(cmd);
        done = executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!"));
    }
    if (done) {
        const QGetPosSchedulerEventResponse& res = cmd->res();
        if (res.deviceIds.size() != res.deviceNames.size())
            logAssert(QStringLiteral("Q_ASSERTL(ids.size() == names.size())"));
        {
            const QSignalBlocker blocker(m_device);
            m_device->clear();
            int current = 0;
            const int count = qMin(res.deviceIds.size(), res.deviceNames.size());
            for (int i = 0; i < count; ++i) {
                m_device->addItem(res.deviceNames.at(i), res.deviceIds.at(i));
                if (res.deviceIds.at(i) == res.deviceId)
                    current = i;
            }
            if (m_device->count() == 0)
                m_device->addItem(tr("No device available !"), QString());
            m_device->setCurrentIndex(current);
        }
        deviceChanged();
        m_name->setText(res.name);
        m_minPrice->setText(QPosAmount::toText(res.minPrice, 2));
        if (res.maxPrice != 0)
            m_maxPrice->setText(QPosAmount::toText(res.maxPrice, 2));
        else
            m_maxPrice->clear();
        const int pos = m_pos->findData(static_cast<int>(res.posId));
        m_pos->setCurrentIndex(res.posId == static_cast<int>(res.posId) && pos >= 0 ? pos : 0);
        const int type = m_type->findData(res.eventType);
        m_type->setCurrentIndex(type >= 0 ? type : 0);
    }
    cmd->release();
}

void QPosSchedulerEventConfigView::deviceChanged()
{
    m_pos->clear();
    m_type->clear();
    m_pos->addItem(tr("All"), -1);
    m_type->addItem(tr("All"), -1);
    const QString deviceId = m_device->currentIndex() >= 0 ? m_device->currentData().toString() : QString();
    if (!deviceId.isEmpty()) {
        IfPosGetSchedulerEvent* cmd = nullptr;
        IfApp* core = m_app ? m_app->core() : nullptr;
        if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
            logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        } else {
            cmd->req().taskId = m_taskId;
            cmd->req().eventId = m_itemId;
            cmd->req().infoDevice = deviceId;
            if (m_proxy) {
                m_proxy->send(cmd);
                if (executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!"))) {
                    const QStringList& terminals = cmd->res().infoPosList;
                    for (int i = 0; i < terminals.size(); ++i) {
                        if (!terminals.at(i).isEmpty())
                            m_pos->addItem(terminals.at(i), i);
                    }
                    const QStringList& types = cmd->res().infoPosEvents;
                    for (int j = 0; j < types.size(); ++j) {
                        if (!types.at(j).isEmpty())
                            m_type->addItem(types.at(j), j);
                    }
                }
            }
            cmd->release();
        }
    }
    m_pos->setCurrentIndex(0);
    m_type->setCurrentIndex(0);
}

void QPosSchedulerEventConfigView::accept()
{
    IfPosSetSchedulerEvent* cmd = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        QDialog::accept();
        return;
    }
    QSetPosSchedulerEventRequest& req = cmd->req();
    req.taskId = m_taskId;
    req.eventId = m_itemId;
    req.deviceId = m_device->currentData().toString();
    req.eventType = m_type->currentData().toInt();
    req.posId = m_pos->currentData().toLongLong();
    req.minPrice = priceFromText(m_minPrice->text());
    req.maxPrice = priceFromText(m_maxPrice->text());
    req.name = m_name->text();
    if (m_proxy) {
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
    }
    cmd->release();
    QDialog::accept();
}
