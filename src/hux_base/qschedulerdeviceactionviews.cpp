#include "qschedulerdeviceactionviews.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "ifobjectproxy.h"
#include "qcmddialog.h"
#include "qschedulerviewcommands.h"
#include "qgenericviewfactory.h"
#include "qxmlcombobox.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

using QSchedulerViewCommands::run;
// These dialogs warn when the engine's message set lacks a command.
template <class If> QIfPtr<If> make(HuxInterface* app)
{
    return QSchedulerViewCommands::make<If>(app, true);
}

QToolButton* remoteButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("remoteElementButton"));
    button->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    button->setText(QObject::tr("Add remote element..."));
    button->setToolTip(QObject::tr("Add remote element..."));
    return button;
}

} // namespace

QSchedulerOutputActionConfigView::QSchedulerOutputActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_comboBox(new QXmlComboBox(this))
    , m_remoteButton(remoteButton(this))
    , m_stateBox(new QComboBox(this))
    , m_permanentBox(new QCheckBox(this))
    , m_spinBox(new QSpinBox(this))
    , m_durationLabel(new QLabel(tr("After event ends delay deactivation by"), this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this))
{
    setWindowTitle(tr("Configure action"));
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    if (app)
        m_comboBox->setIconManager(app->icons());
    m_stateBox->setObjectName(QStringLiteral("outputStateComboBox"));
    m_stateBox->addItem(QIcon(QStringLiteral(":/icons/off_output.png")), tr("switch off"));
    m_stateBox->addItem(QIcon(QStringLiteral(":/icons/on_output.png")), tr("switch on"));
    m_permanentBox->setObjectName(QStringLiteral("changePermanentlyCheckBox"));
    m_spinBox->setObjectName(QStringLiteral("spinBox"));
    m_spinBox->setRange(0, 9999);
    m_spinBox->setSuffix(QStringLiteral(" s"));
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto* form = new QFormLayout;
    auto* chooserRow = new QHBoxLayout;
    chooserRow->addWidget(m_comboBox, 1);
    chooserRow->addWidget(m_remoteButton);
    auto* outputLabel = new QLabel(tr("Output"), this);
    outputLabel->setObjectName(QStringLiteral("label"));
    form->addRow(outputLabel, chooserRow);
    auto* actionLabel = new QLabel(tr("Action"), this);
    actionLabel->setObjectName(QStringLiteral("activateOutputLabel"));
    form->addRow(actionLabel, m_stateBox);
    auto* permanentLabel = new QLabel(tr("Change permanently"), this);
    permanentLabel->setObjectName(QStringLiteral("changePermanentlyLabel"));
    form->addRow(permanentLabel, m_permanentBox);
    form->addRow(m_durationLabel, m_spinBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttonBox);

    connect(m_permanentBox, &QCheckBox::toggled, this, &QSchedulerOutputActionConfigView::permanentChanged);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerOutputActionConfigView::configureAction);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

ViewFactoryInterface* QSchedulerOutputActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerOutputActionConfigView>(root, flags);
}

void QSchedulerOutputActionConfigView::permanentChanged(bool permanent)
{
    m_spinBox->setEnabled(!permanent);
    m_durationLabel->setEnabled(!permanent);
}

void QSchedulerOutputActionConfigView::load()
{
    if (!m_proxy) {
        qWarning("ASSERT failure: m_proxy");
        return;
    }
    const QIfPtr<IfSchedulerGetOutputAction> get = make<IfSchedulerGetOutputAction>(m_app);
    if (!get)
        return;
    get->req().taskId = m_taskId;
    get->req().actionId = m_itemId;
    if (!run(this, m_app, m_proxy, get.get()))
        return;
    m_comboBox->setContent(get->res().outputs, true, false);
    m_comboBox->setSelectedObject(get->res().output);
    m_stateBox->setCurrentIndex(get->res().activate ? 1 : 0);
    m_permanentBox->setChecked(get->res().persistent);
    permanentChanged(get->res().persistent);
    m_spinBox->setValue(get->res().delayTime);
}

void QSchedulerOutputActionConfigView::configureAction()
{
    const QIfPtr<IfSchedulerSetOutputAction> set = make<IfSchedulerSetOutputAction>(m_app);
    if (!set)
        return;
    set->req().taskId = m_taskId;
    set->req().actionId = m_itemId;
    set->req().output = m_comboBox->selectedObject();
    set->req().activate = m_stateBox->currentIndex() != 0;
    set->req().persistent = m_permanentBox->isChecked();
    // A permanent change has no delay to take it back.
    set->req().delayTime = m_spinBox->isEnabled() ? m_spinBox->value() : 0;
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}

// --- PTZ preset ---

QSchedulerPtzPresetActionConfigView::QSchedulerPtzPresetActionConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_comboBox(new QXmlComboBox(this))
    , m_remoteButton(remoteButton(this))
    , m_presetEdit(new QLineEdit(this))
    , m_spinBox(new QSpinBox(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this))
{
    setWindowTitle(tr("Recall preset"));
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    if (app)
        m_comboBox->setIconManager(app->icons());
    m_presetEdit->setObjectName(QStringLiteral("presetEdit"));
    m_presetEdit->setValidator(new QIntValidator(m_presetEdit));
    m_spinBox->setObjectName(QStringLiteral("spinBox"));
    m_spinBox->setRange(0, 9999);
    m_spinBox->setSuffix(QStringLiteral(" s"));
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto* form = new QFormLayout;
    auto* chooserRow = new QHBoxLayout;
    chooserRow->addWidget(m_comboBox, 1);
    chooserRow->addWidget(m_remoteButton);
    const auto label = [this](const QString& text, const char* name) {
        auto* widget = new QLabel(text, this);
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    form->addRow(label(tr("Video channel:"), "label"), chooserRow);
    form->addRow(label(tr("Preset:"), "label_4"), m_presetEdit);
    form->addRow(label(tr("Recall after:"), "label_3"), m_spinBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerPtzPresetActionConfigView::configureAction);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

ViewFactoryInterface* QSchedulerPtzPresetActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerPtzPresetActionConfigView>(root, flags);
}

void QSchedulerPtzPresetActionConfigView::load()
{
    if (!m_proxy) {
        qWarning("ASSERT failure: m_proxy");
        return;
    }
    const QIfPtr<IfSchedulerGetPtzPreset> get = make<IfSchedulerGetPtzPreset>(m_app);
    if (!get)
        return;
    get->req().taskId = m_taskId;
    get->req().actionId = m_itemId;
    if (!run(this, m_app, m_proxy, get.get()))
        return;
    m_comboBox->setContent(get->res().channels, true, false);
    m_comboBox->setSelectedObject(get->res().videoId);
    m_presetEdit->setText(QString::number(get->res().preset));
    m_spinBox->setValue(get->res().waitTime);
}

void QSchedulerPtzPresetActionConfigView::configureAction()
{
    const QIfPtr<IfSchedulerSetPtzPreset> set = make<IfSchedulerSetPtzPreset>(m_app);
    if (!set)
        return;
    set->req().taskId = m_taskId;
    set->req().actionId = m_itemId;
    set->req().videoId = m_comboBox->selectedObject();
    // Empty (or a text the validator let through half-typed) reads as 0.
    set->req().preset = m_presetEdit->text().toInt();
    set->req().waitTime = m_spinBox->value();
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}
