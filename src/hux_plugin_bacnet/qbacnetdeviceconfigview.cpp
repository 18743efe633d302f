#include "qbacnetdeviceconfigview.h"
#include "dialogs/qviewhostdialog.h"

#include "qbacnetbanner.h"
#include "qbacnetcommand.h"

#include "interfaces/settingsinterface.h"
#include "qassert.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>

QBacnetDeviceConfigView::QBacnetDeviceConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QBacnetDeviceConfigView"));
    resize(400, 300);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* banner = new QLabel(tr("Device configuration"), this);
    banner->setObjectName(QStringLiteral("configLabel_1"));
    styleBacnetBanner(banner);
    grid->addWidget(banner, 0, 0, 1, 2);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    const auto row = [&](const char* labelName, const QString& text, const char* fieldName, bool readOnly) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(labelName));
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(fieldName));
        field->setReadOnly(readOnly);
        form->addRow(label, field);
        return field;
    };
    m_name = row("deviceNameLabel", tr("Device name:"), "deviceNameLineEdit", false);
    m_id = row("deviceIdLabel", tr("Device ID:"), "deviceIdLineEdit", true);
    m_address = row("deviceAddressLabel", tr("Device address:"), "deviceAddressLineEdit", true);
    m_type = row("deviceTypeLabel", tr("Manufacturer:"), "deviceTypeEdit", true);
    grid->addLayout(form, 1, 0);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);

    delete localSettings;
    delete globalSettings;
    m_proxy = lookUpBacnetProxy(m_app, name, nullptr);
    Q_ASSERTL(parent);
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(setConfig()));
    }
    // Silent: without the table every type shows as unknown.
    QBacnetCommand::run<IfBacnetGetSupportedTypes>(
        m_app, m_proxy, this, QString(), [](QBacnetGetSupportedTypesReq&) {},
        [this](const QBacnetGetSupportedTypesRes& res) {
            for (auto it = res.types.constBegin(); it != res.types.constEnd(); ++it)
                m_types.insert(it.key(), QBacnetCommand::deviceText(it.value()));
        });
    load();
}

QBacnetDeviceConfigView::~QBacnetDeviceConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QBacnetDeviceConfigView::load()
{
    m_device = QBacnetDeviceConfig();
    QBacnetCommand::run<IfBacnetDeviceGet>(
        m_app, m_proxy, this, QBacnetCommand::defaultMessage(), [](QBacnetDeviceGetReq&) {},
        [this](const QBacnetDeviceGetRes& res) {
            m_device = res.config;
            m_name->setText(QBacnetCommand::deviceText(m_device.name));
            m_address->setText(QBacnetCommand::deviceText(m_device.info.address));
            m_id->setText(QString::number(m_device.info.id));
            const auto type = m_types.constFind(m_device.type);
            m_type->setText(type != m_types.constEnd() ? type.value() : tr("Unknown"));
        });
}

void QBacnetDeviceConfigView::setConfig()
{
    m_device.name = m_name->text();
    // A change the engine refused (its box says why) keeps the host dialog open with the form.
    if (!QBacnetCommand::run<IfBacnetDeviceSet>(
            m_app, m_proxy, this, QBacnetCommand::defaultMessage(),
            [this](QBacnetDeviceSetReq& req) { req.config = m_device; }, [](const QBacnetDeviceSetRes&) {}))
        QViewHostDialog::refuseApplyOf(this);
}
