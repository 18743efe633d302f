#include "scheduler/qschedulerdeviceactionviews.h"
#include "dialogs/qmodalloops.h"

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
using QSchedulerViewCommands::getAction;
using QSchedulerViewCommands::namedLabel;
using QSchedulerViewCommands::remoteButton;
using QSchedulerViewCommands::setAction;
using QSchedulerViewCommands::setUpChooser;
using QSchedulerViewCommands::setUpSecondsBox;
// These dialogs warn when they have no scheduler or the engine's message set lacks a command.
constexpr bool warn = true;

// A preset number's edit: digits only. The single-preset dialog's validator belongs to its edit, the
// two-preset dialog's to the dialog.
void setUpPresetEdit(QLineEdit* edit, const char* name, QObject* validatorParent)
{
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new QIntValidator(validatorParent));
}

} // namespace

QSchedulerDeviceActionConfigView::QSchedulerDeviceActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent, const QString& title, const char* chooserName)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_comboBox(new QXmlComboBox(this))
    , m_remoteButton(remoteButton(this))
{
    setWindowTitle(title);
    setUpChooser(m_comboBox, chooserName, app);
}

void QSchedulerDeviceActionConfigView::addButtonBox()
{
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
}

QFormLayout* QSchedulerDeviceActionConfigView::chooserForm(QLabel* label)
{
    auto* form = new QFormLayout;
    form->addRow(label, chooserRow(m_comboBox, m_remoteButton));
    return form;
}

template <class View>
void QSchedulerDeviceActionConfigView::layOut(QFormLayout* form, void (View::*accepted)())
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, static_cast<View*>(this), accepted);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remoteButton, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

QSchedulerOutputActionConfigView::QSchedulerOutputActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceActionConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("Configure action"), "comboBox")
    , m_stateBox(new QComboBox(this))
    , m_permanentBox(new QCheckBox(this))
    , m_spinBox(new QSpinBox(this))
    , m_durationLabel(new QLabel(tr("After event ends delay deactivation by"), this))
{
    addButtonBox();
    m_stateBox->setObjectName(QStringLiteral("outputStateComboBox"));
    m_stateBox->addItem(QIcon(QStringLiteral(":/icons/off_output.png")), tr("switch off"));
    m_stateBox->addItem(QIcon(QStringLiteral(":/icons/on_output.png")), tr("switch on"));
    m_permanentBox->setObjectName(QStringLiteral("changePermanentlyCheckBox"));
    setUpSecondsBox(m_spinBox);
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));

    QFormLayout* form = chooserForm(namedLabel(tr("Output"), "label", this));
    form->addRow(namedLabel(tr("Action"), "activateOutputLabel", this), m_stateBox);
    form->addRow(namedLabel(tr("Change permanently"), "changePermanentlyLabel", this), m_permanentBox);
    form->addRow(m_durationLabel, m_spinBox);
    connect(m_permanentBox, &QCheckBox::toggled, this, &QSchedulerOutputActionConfigView::permanentChanged);
    layOut(form, &QSchedulerOutputActionConfigView::configureAction);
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
    getAction<IfSchedulerGetOutputAction>(this, m_app, warn, [this](const auto& res) {
        m_comboBox->setContent(res.outputs, true, false);
        m_comboBox->setSelectedObject(res.output);
        m_stateBox->setCurrentIndex(res.activate ? 1 : 0);
        m_permanentBox->setChecked(res.persistent);
        permanentChanged(res.persistent);
        m_spinBox->setValue(res.delayTime);
    });
}

void QSchedulerOutputActionConfigView::configureAction()
{
    const bool set = setAction<IfSchedulerSetOutputAction>(this, m_app, warn, [this](auto& req) {
        req.output = m_comboBox->selectedObject();
        req.activate = m_stateBox->currentIndex() != 0;
        req.persistent = m_permanentBox->isChecked();
        // A permanent change has no delay to take it back.
        req.delayTime = m_spinBox->isEnabled() ? m_spinBox->value() : 0;
    });
    if (set)
        accept();
}

// --- PTZ preset ---

QSchedulerPtzPresetActionConfigView::QSchedulerPtzPresetActionConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceActionConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("Recall preset"), "comboBox")
    , m_presetEdit(new QLineEdit(this))
    , m_spinBox(new QSpinBox(this))
{
    addButtonBox();
    setUpPresetEdit(m_presetEdit, "presetEdit", m_presetEdit);
    setUpSecondsBox(m_spinBox);
    QFormLayout* form = chooserForm(namedLabel(tr("Video channel:"), "label", this));
    form->addRow(namedLabel(tr("Preset:"), "label_4", this), m_presetEdit);
    form->addRow(namedLabel(tr("Recall after:"), "label_3", this), m_spinBox);
    layOut(form, &QSchedulerPtzPresetActionConfigView::configureAction);
}

ViewFactoryInterface* QSchedulerPtzPresetActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerPtzPresetActionConfigView>(root, flags);
}

void QSchedulerPtzPresetActionConfigView::load()
{
    getAction<IfSchedulerGetPtzPreset>(this, m_app, warn, [this](const auto& res) {
        m_comboBox->setContent(res.channels, true, false);
        m_comboBox->setSelectedObject(res.videoId);
        m_presetEdit->setText(QString::number(res.preset));
        m_spinBox->setValue(res.waitTime);
    });
}

void QSchedulerPtzPresetActionConfigView::configureAction()
{
    const bool set = setAction<IfSchedulerSetPtzPreset>(this, m_app, warn, [this](auto& req) {
        req.videoId = m_comboBox->selectedObject();
        // Empty (or a text the validator let through half-typed) reads as 0.
        req.preset = m_presetEdit->text().toInt();
        req.waitTime = m_spinBox->value();
    });
    if (set)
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
    getAction<IfSchedulerGetStartProgram>(this, m_app, warn, [this](const auto& res) {
        m_programEdit->setText(QSchedulerProgramLine::joined(res.programName, res.programArgs));
    });
}

void QSchedulerStartProgramActionConfigView::configureAction()
{
    const bool set = setAction<IfSchedulerSetStartProgram>(this, m_app, warn, [this](auto& req) {
        req.programName = m_programEdit->text();
        req.programArgs.clear();
    });
    if (set)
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
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
        insertParam(dialog.result());
}

// --- PTZ preset and return ---

QSchedulerPtzPresetsActionConfigView::QSchedulerPtzPresetsActionConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceActionConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("Configure action"), "comboBox")
    , m_preset1Edit(new QLineEdit(this))
    , m_preset2Edit(new QLineEdit(this))
    , m_spinBox(new QSpinBox(this))
{
    addButtonBox();
    setUpPresetEdit(m_preset1Edit, "preset1Edit", this);
    setUpPresetEdit(m_preset2Edit, "preset2Edit", this);
    setUpSecondsBox(m_spinBox);
    QFormLayout* form = chooserForm(namedLabel(tr("Video channel:"), "label", this));
    form->addRow(namedLabel(tr("First preset:"), "label_4", this), m_preset1Edit);
    form->addRow(namedLabel(tr("Second preset:"), "label_5", this), m_preset2Edit);
    form->addRow(namedLabel(tr("Recall second preset after:"), "label_3", this), m_spinBox);
    layOut(form, &QSchedulerPtzPresetsActionConfigView::configureAction);
}

ViewFactoryInterface* QSchedulerPtzPresetsActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerPtzPresetsActionConfigView>(root, flags);
}

void QSchedulerPtzPresetsActionConfigView::load()
{
    getAction<IfSchedulerGetPtzPresets>(this, m_app, warn, [this](const auto& res) {
        m_comboBox->setContent(res.channels, true, false);
        m_comboBox->setSelectedObject(res.videoId);
        m_preset1Edit->setText(QString::number(res.preset1));
        m_preset2Edit->setText(QString::number(res.preset2));
        m_spinBox->setValue(res.waitTime);
    });
}

void QSchedulerPtzPresetsActionConfigView::configureAction()
{
    const bool set = setAction<IfSchedulerSetPtzPresets>(this, m_app, warn, [this](auto& req) {
        req.videoId = m_comboBox->selectedObject();
        // Empty reads as 0, as in the single-preset dialog.
        req.preset1 = m_preset1Edit->text().toInt();
        req.preset2 = m_preset2Edit->text().toInt();
        req.waitTime = m_spinBox->value();
    });
    if (set)
        accept();
}

// --- Back-channel sound ---

QSchedulerBackChannelActionConfig::QSchedulerBackChannelActionConfig(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerDeviceActionConfigView(app, name, localSettings, globalSettings, context, parent,
          tr("Play sound"), "backChannelComboBox")
    , m_soundBox(new QComboBox(this))
{
    addButtonBox();
    m_soundBox->setObjectName(QStringLiteral("soundComboBox"));
    QFormLayout* form = chooserForm(namedLabel(tr("Audio backchannel:"), "backChannelLabel", this));
    form->addRow(namedLabel(tr("Sound:"), "soundLabel", this), m_soundBox);
    layOut(form, &QSchedulerBackChannelActionConfig::accept);
}

ViewFactoryInterface* QSchedulerBackChannelActionConfig::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerBackChannelActionConfig>(root, flags);
}

void QSchedulerBackChannelActionConfig::load()
{
    getAction<IfSchedulerGetBackChannelAction>(this, m_app, warn, [this](const auto& res) {
        m_comboBox->setContent(res.backChannels, true, false);
        m_comboBox->setSelectedObject(res.backChannelId);
        // From the first load on, each chosen channel brings its own sounds.
        if (!m_following) {
            m_following = true;
            connect(m_comboBox, &QXmlComboBox::currentItemChanged, this,
                &QSchedulerBackChannelActionConfig::getBackChannelSounds);
        }
        getBackChannelSounds(res.backChannelId);
        m_soundBox->setCurrentIndex(
            m_soundBox->findText(res.soundName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    });
}

void QSchedulerBackChannelActionConfig::getBackChannelSounds(const QString& backChannel)
{
    // A group of the tree names no channel.
    if (backChannel.isEmpty())
        return;
    const QIfPtr<IfAudioBackGetSounds> get = QSchedulerViewCommands::make<IfAudioBackGetSounds>(m_app, warn);
    if (!get)
        return;
    if (!executeObjectCmd(backChannel, get.get(), this, m_app))
        return;
    m_soundBox->clear();
    m_soundBox->addItems(get->res().sounds);
}

void QSchedulerBackChannelActionConfig::accept()
{
    const bool set = setAction<IfSchedulerSetBackChannelAction>(this, m_app, warn, [this](auto& req) {
        req.backChannelId = m_comboBox->selectedObject();
        req.soundName = m_soundBox->currentText();
    });
    if (set)
        QSchedulerDeviceActionConfigView::accept();
}
