#include "scheduler/qschedulerdeviceactionviews.h"

#include "core_messages/general/qaudiomessages.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "scheduler/qschedulerprogramline.h"
#include "scheduler/qschedulerviewcommands.h"
#include "app/qhuxfiledialog.h"
#include "qgenericviewfactory.h"
#include "widgets/qxmlcombobox.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

using QSchedulerViewCommands::chooserRow;
using QSchedulerViewCommands::namedLabel;
using QSchedulerViewCommands::remoteButton;
using QSchedulerViewCommands::run;
using QSchedulerViewCommands::setUpChooser;
using QSchedulerViewCommands::setUpSecondsBox;
// These dialogs warn when the engine's message set lacks a command.
template <class If> QIfPtr<If> make(HuxInterface* app)
{
    return QSchedulerViewCommands::make<If>(app, true);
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
    setUpChooser(m_comboBox, "comboBox", app);
    m_stateBox->setObjectName(QStringLiteral("outputStateComboBox"));
    m_stateBox->addItem(QIcon(QStringLiteral(":/icons/off_output.png")), tr("switch off"));
    m_stateBox->addItem(QIcon(QStringLiteral(":/icons/on_output.png")), tr("switch on"));
    m_permanentBox->setObjectName(QStringLiteral("changePermanentlyCheckBox"));
    setUpSecondsBox(m_spinBox);
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto* form = new QFormLayout;
    auto* outputLabel = new QLabel(tr("Output"), this);
    outputLabel->setObjectName(QStringLiteral("label"));
    form->addRow(outputLabel, chooserRow(m_comboBox, m_remoteButton));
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
    setUpChooser(m_comboBox, "comboBox", app);
    m_presetEdit->setObjectName(QStringLiteral("presetEdit"));
    m_presetEdit->setValidator(new QIntValidator(m_presetEdit));
    setUpSecondsBox(m_spinBox);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto* form = new QFormLayout;
    form->addRow(namedLabel(tr("Video channel:"), "label", this), chooserRow(m_comboBox, m_remoteButton));
    form->addRow(namedLabel(tr("Preset:"), "label_4", this), m_presetEdit);
    form->addRow(namedLabel(tr("Recall after:"), "label_3", this), m_spinBox);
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

// --- Start program ---

QSchedulerStartProgramActionConfigView::QSchedulerStartProgramActionConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_programEdit(new QLineEdit(this))
    , m_chooseButton(new QToolButton(this))
    , m_paramButton(new QToolButton(this))
{
    setWindowTitle(tr("Execute program"));
    auto* label = new QLabel(tr("Program:"), this);
    label->setObjectName(QStringLiteral("label"));
    m_programEdit->setObjectName(QStringLiteral("programEdit"));
    m_chooseButton->setObjectName(QStringLiteral("chooseProgramButton"));
    m_chooseButton->setText(QStringLiteral("..."));
    m_chooseButton->setAutoRaise(true);
    m_paramButton->setObjectName(QStringLiteral("programParamButton"));
    m_paramButton->setText(QStringLiteral("%"));
    m_paramButton->setAutoRaise(true);
    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_programEdit, 0, 1);
    grid->addWidget(m_chooseButton, 0, 2);
    grid->addWidget(m_paramButton, 0, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(QSchedulerViewCommands::okCancel(this, &m_okButton));
    connect(m_okButton, &QPushButton::pressed, this, &QSchedulerStartProgramActionConfigView::configureAction);
    connect(m_chooseButton, &QToolButton::clicked, this, &QSchedulerStartProgramActionConfigView::chooseProgram);
    connect(m_paramButton, &QToolButton::clicked, this, &QSchedulerStartProgramActionConfigView::insertProgramParam);
}

ViewFactoryInterface* QSchedulerStartProgramActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerStartProgramActionConfigView>(root, flags);
}

void QSchedulerStartProgramActionConfigView::load()
{
    // A file chooser on this workstation would name a file of another machine.
    if (!isLocalItem())
        m_chooseButton->hide();
    if (!m_proxy) {
        qWarning("ASSERT failure: m_proxy");
        return;
    }
    const QIfPtr<IfSchedulerGetStartProgram> get = make<IfSchedulerGetStartProgram>(m_app);
    if (!get)
        return;
    get->req().taskId = m_taskId;
    get->req().actionId = m_itemId;
    if (!run(this, m_app, m_proxy, get.get()))
        return;
    m_programEdit->setText(QSchedulerProgramLine::joined(get->res().programName, get->res().programArgs));
}

void QSchedulerStartProgramActionConfigView::configureAction()
{
    const QIfPtr<IfSchedulerSetStartProgram> set = make<IfSchedulerSetStartProgram>(m_app);
    if (!set)
        return;
    set->req().taskId = m_taskId;
    set->req().actionId = m_itemId;
    set->req().programName = m_programEdit->text();
    set->req().programArgs.clear();
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}

void QSchedulerStartProgramActionConfigView::setChosenProgram(const QString& path)
{
    if (!path.isEmpty())
        m_programEdit->setText(QSchedulerProgramLine::withProgram(m_programEdit->text(), path));
}

void QSchedulerStartProgramActionConfigView::chooseProgram()
{
    const QVector<QSchedulerProgramWord> words = QSchedulerProgramLine::words(m_programEdit->text());
    const QString start = words.isEmpty() ? QString() : words.first().value;
    setChosenProgram(QHuxFileDialog::getOpenFileName(this, tr("Program file:"), start));
}

void QSchedulerStartProgramActionConfigView::insertParam(const QString& token)
{
    m_programEdit->insert(token);
}

void QSchedulerStartProgramActionConfigView::insertProgramParam()
{
    QSchedulerEventParamDialog dialog(m_app, m_schedulerName, m_taskId, this);
    if (dialog.exec() == QDialog::Accepted)
        insertParam(dialog.result());
}

// --- PTZ preset and return ---

QSchedulerPtzPresetsActionConfigView::QSchedulerPtzPresetsActionConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_comboBox(new QXmlComboBox(this))
    , m_remoteButton(remoteButton(this))
    , m_preset1Edit(new QLineEdit(this))
    , m_preset2Edit(new QLineEdit(this))
    , m_spinBox(new QSpinBox(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this))
{
    setWindowTitle(tr("Configure action"));
    setUpChooser(m_comboBox, "comboBox", app);
    m_preset1Edit->setObjectName(QStringLiteral("preset1Edit"));
    m_preset1Edit->setValidator(new QIntValidator(this));
    m_preset2Edit->setObjectName(QStringLiteral("preset2Edit"));
    m_preset2Edit->setValidator(new QIntValidator(this));
    setUpSecondsBox(m_spinBox);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto* form = new QFormLayout;
    form->addRow(namedLabel(tr("Video channel:"), "label", this), chooserRow(m_comboBox, m_remoteButton));
    form->addRow(namedLabel(tr("First preset:"), "label_4", this), m_preset1Edit);
    form->addRow(namedLabel(tr("Second preset:"), "label_5", this), m_preset2Edit);
    form->addRow(namedLabel(tr("Recall second preset after:"), "label_3", this), m_spinBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerPtzPresetsActionConfigView::configureAction);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

ViewFactoryInterface* QSchedulerPtzPresetsActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerPtzPresetsActionConfigView>(root, flags);
}

void QSchedulerPtzPresetsActionConfigView::load()
{
    if (!m_proxy) {
        qWarning("ASSERT failure: m_proxy");
        return;
    }
    const QIfPtr<IfSchedulerGetPtzPresets> get = make<IfSchedulerGetPtzPresets>(m_app);
    if (!get)
        return;
    get->req().taskId = m_taskId;
    get->req().actionId = m_itemId;
    if (!run(this, m_app, m_proxy, get.get()))
        return;
    m_comboBox->setContent(get->res().channels, true, false);
    m_comboBox->setSelectedObject(get->res().videoId);
    m_preset1Edit->setText(QString::number(get->res().preset1));
    m_preset2Edit->setText(QString::number(get->res().preset2));
    m_spinBox->setValue(get->res().waitTime);
}

void QSchedulerPtzPresetsActionConfigView::configureAction()
{
    const QIfPtr<IfSchedulerSetPtzPresets> set = make<IfSchedulerSetPtzPresets>(m_app);
    if (!set)
        return;
    set->req().taskId = m_taskId;
    set->req().actionId = m_itemId;
    set->req().videoId = m_comboBox->selectedObject();
    // Empty reads as 0, as in the single-preset dialog.
    set->req().preset1 = m_preset1Edit->text().toInt();
    set->req().preset2 = m_preset2Edit->text().toInt();
    set->req().waitTime = m_spinBox->value();
    if (run(this, m_app, m_proxy, set.get()))
        accept();
}

// --- Back-channel sound ---

QSchedulerBackChannelActionConfig::QSchedulerBackChannelActionConfig(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_comboBox(new QXmlComboBox(this))
    , m_remoteButton(remoteButton(this))
    , m_soundBox(new QComboBox(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this))
{
    setWindowTitle(tr("Play sound"));
    setUpChooser(m_comboBox, "backChannelComboBox", app);
    m_soundBox->setObjectName(QStringLiteral("soundComboBox"));
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto* form = new QFormLayout;
    auto* channelLabel = new QLabel(tr("Audio backchannel:"), this);
    channelLabel->setObjectName(QStringLiteral("backChannelLabel"));
    auto* soundLabel = new QLabel(tr("Sound:"), this);
    soundLabel->setObjectName(QStringLiteral("soundLabel"));
    form->addRow(channelLabel, chooserRow(m_comboBox, m_remoteButton));
    form->addRow(soundLabel, m_soundBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerBackChannelActionConfig::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

ViewFactoryInterface* QSchedulerBackChannelActionConfig::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerBackChannelActionConfig>(root, flags);
}

void QSchedulerBackChannelActionConfig::load()
{
    if (!m_proxy) {
        qWarning("ASSERT failure: m_proxy");
        return;
    }
    const QIfPtr<IfSchedulerGetBackChannelAction> get = make<IfSchedulerGetBackChannelAction>(m_app);
    if (!get)
        return;
    get->req().taskId = m_taskId;
    get->req().actionId = m_itemId;
    if (!run(this, m_app, m_proxy, get.get()))
        return;
    m_comboBox->setContent(get->res().backChannels, true, false);
    m_comboBox->setSelectedObject(get->res().backChannelId);
    // From the first load on, each chosen channel brings its own sounds.
    if (!m_following) {
        m_following = true;
        connect(m_comboBox, &QXmlComboBox::currentItemChanged, this,
            &QSchedulerBackChannelActionConfig::getBackChannelSounds);
    }
    getBackChannelSounds(get->res().backChannelId);
    m_soundBox->setCurrentIndex(m_soundBox->findText(get->res().soundName, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void QSchedulerBackChannelActionConfig::getBackChannelSounds(const QString& backChannel)
{
    // A group of the tree names no channel.
    if (backChannel.isEmpty())
        return;
    const QIfPtr<IfAudioBackGetSounds> get = make<IfAudioBackGetSounds>(m_app);
    if (!get)
        return;
    if (!executeObjectCmd(backChannel, get.get(), this, m_app))
        return;
    m_soundBox->clear();
    m_soundBox->addItems(get->res().sounds);
}

void QSchedulerBackChannelActionConfig::accept()
{
    const QIfPtr<IfSchedulerSetBackChannelAction> set = make<IfSchedulerSetBackChannelAction>(m_app);
    if (!set)
        return;
    set->req().taskId = m_taskId;
    set->req().actionId = m_itemId;
    set->req().backChannelId = m_comboBox->selectedObject();
    set->req().soundName = m_soundBox->currentText();
    if (run(this, m_app, m_proxy, set.get()))
        QSchedulerItemConfigView::accept();
}
