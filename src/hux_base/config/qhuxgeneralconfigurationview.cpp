#include "config/qhuxgeneralconfigurationview.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifapplanguage.h"
#include "ifapplog.h"
#include "interfaces/ifmediacodecfactory.h"
#include "interfaces/ifsettingsmanager.h"
#include "qcrashreport.h"
#include "qgenericviewfactory.h"
#include "app/qhux.h"
#include "app/qhuxfiledialog.h"
#include "interfaces/audiomicrophoneinterface.h"
#include "interfaces/audioplayerinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/snapshotinterface.h"
#include "interfaces/userpresenceinterface.h"
#include "qassert.h"
#include "services/qaudiomicrophonemanager.h"
#include "services/qaudioplayermanager.h"
#include "app/qhuxstyle.h"
#include "layouts/quickaccess/qquickaccessmanager.h"
#include "qwinhelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QSignalBlocker>
#include <QtMultimedia/QAudioDeviceInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Hooks
{
    QString programFolder;
    QHuxGeneralConfigurationView::Launcher launcher;
    QHuxGeneralConfigurationView::DefaultDevice defaultDevice;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

QString programFolder()
{
    return hooks().programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : hooks().programFolder;
}

bool launch(const QString& program, const QStringList& arguments, bool elevated)
{
    if (hooks().launcher)
        return hooks().launcher(program, arguments, elevated);
    return QWinHelpers::shellExecute(program, arguments, elevated);
}

QString defaultDevice(bool input)
{
    if (hooks().defaultDevice)
        return hooks().defaultDevice(input);
    return (input ? QAudioDeviceInfo::defaultInputDevice() : QAudioDeviceInfo::defaultOutputDevice()).deviceName();
}

// The drop-down list is at least as wide as the combo itself wants to be.
void fillDevices(QComboBox* combo, const QStringList& devices)
{
    combo->addItems(devices);
    combo->view()->setMinimumWidth(combo->sizeHint().width());
}

// The current device, or the system's default by name when the service names none; no entry
// is selected when neither is listed.
void selectDevice(QComboBox* combo, const QString& current, bool input)
{
    const QString name = current.isEmpty() ? defaultDevice(input) : current;
    combo->setCurrentIndex(combo->findText(name, Qt::MatchExactly));
}

QSlider* volumeSlider(const char* name, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(0, 100);
    slider->setValue(50);
    return slider;
}

QQuickAccessManager* quickAccessManager(HuxInterface* app)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    return plugins ? qobject_cast<QQuickAccessManager*>(plugins->object(QStringLiteral("QuickAccessManager"))) : nullptr;
}

QLabel* header(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setMargin(10);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("color: white; background-color: rgb(105, 105, 105);"));
    return label;
}

} // namespace

QHuxGeneralConfigurationView::QHuxGeneralConfigurationView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    buildForm();
    loadFields();
}

QHuxGeneralConfigurationView::~QHuxGeneralConfigurationView()
{
    // The microphone is captured only for this page's level bar; a microphone service that is
    // already gone (its root went first) is not touched.
    if (m_microphone && (!m_microphoneIsObject || m_microphoneObject))
        m_microphone->setLevelMonitoring(false);
}

ViewFactoryInterface* QHuxGeneralConfigurationView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QHuxGeneralConfigurationView>(root, flags);
}

void QHuxGeneralConfigurationView::setProgramFolder(const QString& folder)
{
    hooks().programFolder = folder;
}

void QHuxGeneralConfigurationView::setLauncher(Launcher launcher)
{
    hooks().launcher = std::move(launcher);
}

void QHuxGeneralConfigurationView::setDefaultDevice(DefaultDevice device)
{
    hooks().defaultDevice = std::move(device);
}

int QHuxGeneralConfigurationView::delayMilliseconds(double seconds)
{
    return int(std::floor(seconds * 1000.0 + 0.5));
}

bool QHuxGeneralConfigurationView::pantrelUsable(const QString& path, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Only root and this user may own what an elevated start runs: anyone else could change it.
    const auto trusted = [](const struct stat& info) { return info.st_uid == 0 || info.st_uid == ::geteuid(); };
    const auto othersWrite = [](const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; };
    const QFileInfo file(path);
    if (!file.exists())
        return refuse(QStringLiteral("missing"));
    struct stat info {};
    if (::lstat(QFile::encodeName(file.absoluteFilePath()).constData(), &info) != 0)
        return refuse(QStringLiteral("missing"));
    if (!S_ISREG(info.st_mode))
        return refuse(QStringLiteral("not a regular file"));
    if (!file.isExecutable())
        return refuse(QStringLiteral("not executable"));
    if (othersWrite(info))
        return refuse(QStringLiteral("writable by others than its owner"));
    if (!trusted(info))
        return refuse(QStringLiteral("owned by another user"));
    const QString folder = QDir::cleanPath(file.absolutePath());
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return refuse(QStringLiteral("its folder cannot be read"));
    if (othersWrite(info))
        return refuse(QStringLiteral("its folder is writable by others than its owner"));
    if (!trusted(info))
        return refuse(QStringLiteral("its folder is owned by another user"));
    // Whoever may write a folder above can put another folder, or a link, in the way (a sticky
    // folder such as /tmp too: a name made there first stays its maker's). Both the path as given
    // and the folders it leads to are walked.
    QStringList above;
    for (const QString& start : { folder, QDir(folder).canonicalPath() }) {
        QString up = start;
        while (!up.isEmpty() && up != QLatin1String("/")) {
            up = QFileInfo(up).path();
            if (!above.contains(up))
                above << up;
        }
    }
    for (const QString& up : qAsConst(above)) {
        if (::stat(QFile::encodeName(up).constData(), &info) != 0)
            return refuse(QStringLiteral("the folder %1 above it cannot be read").arg(up));
        if (othersWrite(info))
            return refuse(QStringLiteral("the folder %1 above it is writable by others than its owner").arg(up));
        if (!trusted(info))
            return refuse(QStringLiteral("the folder %1 above it is owned by another user").arg(up));
    }
    return true;
}

void QHuxGeneralConfigurationView::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);

    auto* basic = new QWidget(m_tabs);
    auto* basicLayout = new QVBoxLayout(basic);
    basicLayout->addWidget(header(tr("User interface settings"), "configLabel_2", basic));
    auto* uiForm = new QFormLayout;
    m_languageComboBox = new QComboBox(basic);
    m_languageComboBox->setObjectName(QStringLiteral("languageComboBox"));
    m_languageComboBox->setStatusTip(tr("Application language.  Restart is required after language change. "));
    auto* languageLabel = new QLabel(tr("Language"), basic);
    languageLabel->setObjectName(QStringLiteral("label_4"));
    uiForm->addRow(languageLabel, m_languageComboBox);
    m_styleComboBox = new QComboBox(basic);
    m_styleComboBox->setObjectName(QStringLiteral("styleComboBox"));
    m_styleComboBox->setStatusTip(tr("Visual style of the application"));
    auto* styleLabel = new QLabel(tr("Visual style"), basic);
    styleLabel->setObjectName(QStringLiteral("label_3"));
    uiForm->addRow(styleLabel, m_styleComboBox);
    basicLayout->addLayout(uiForm);
    basicLayout->addWidget(header(tr("Audio settings"), "configLabel_3", basic));
    auto* audioForm = new QFormLayout;
    m_audioComboBox = new QComboBox(basic);
    m_audioComboBox->setObjectName(QStringLiteral("audioComboBox"));
    auto* audioLabel = new QLabel(tr("Audio output"), basic);
    audioLabel->setObjectName(QStringLiteral("label_2"));
    audioForm->addRow(audioLabel, m_audioComboBox);
    m_audioVolumeSlider = volumeSlider("audioVolumeSlider", basic);
    m_testButton = new QPushButton(tr("TEST"), basic);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    auto* audioRow = new QHBoxLayout;
    audioRow->addWidget(m_audioVolumeSlider);
    audioRow->addWidget(m_testButton);
    audioForm->addRow(QString(), audioRow);
    m_microphoneComboBox = new QComboBox(basic);
    m_microphoneComboBox->setObjectName(QStringLiteral("microphoneComboBox"));
    m_microphoneComboBox->setToolTip(
        tr("<html><head/><body><p>Microphone is required for using network cameras with two-way audio ( talk ) "
           "functionality. Audio from microphone will be send to network camera audio input when microphone is "
           "active.</p></body></html>"));
    auto* microphoneLabel = new QLabel(tr("Microphone"), basic);
    microphoneLabel->setObjectName(QStringLiteral("microphoneLabel"));
    audioForm->addRow(microphoneLabel, m_microphoneComboBox);
    m_microphoneVolumeSlider = volumeSlider("microphoneVolumeSlider", basic);
    audioForm->addRow(QString(), m_microphoneVolumeSlider);
    m_microphoneLevelBar = new QProgressBar(basic);
    m_microphoneLevelBar->setObjectName(QStringLiteral("microphoneLevelBar"));
    m_microphoneLevelBar->setRange(0, 100);
    m_microphoneLevelBar->setValue(0);
    m_microphoneLevelBar->setTextVisible(false);
    m_microphoneLevelBar->setMaximumHeight(18);
    audioForm->addRow(QString(), m_microphoneLevelBar);
    m_microphonePlayLocalCheckBox = new QCheckBox(tr("Play sound from the microphone locally when active"), basic);
    m_microphonePlayLocalCheckBox->setObjectName(QStringLiteral("microphonePlayLocalCheckBox"));
    audioForm->addRow(QString(), m_microphonePlayLocalCheckBox);
    basicLayout->addLayout(audioForm);
    m_audioHardwareButton = new QPushButton(tr("Audio hardware configuration ..."), basic);
    m_audioHardwareButton->setObjectName(QStringLiteral("audioHardwareButton"));
    basicLayout->addWidget(m_audioHardwareButton);
    auto* presenceRow = new QHBoxLayout;
    m_userPresenceCheckBox = new QCheckBox(tr("Log out after user is inactive for :"), basic);
    m_userPresenceCheckBox->setObjectName(QStringLiteral("userPresenceCheckBox"));
    presenceRow->addWidget(m_userPresenceCheckBox);
    m_userPresenceSpinBox = new QSpinBox(basic);
    m_userPresenceSpinBox->setObjectName(QStringLiteral("userPresenceSpinBox"));
    m_userPresenceSpinBox->setRange(1, 99999);
    m_userPresenceSpinBox->setSuffix(tr(" min(s)"));
    presenceRow->addWidget(m_userPresenceSpinBox);
    presenceRow->addStretch();
    basicLayout->addLayout(presenceRow);
    basicLayout->addWidget(header(tr("Other settings"), "configLabel_8", basic));
    m_sendErrorReportsCheckBox = new QCheckBox(tr("Send error reports to help troubleshoot application problems."), basic);
    m_sendErrorReportsCheckBox->setObjectName(QStringLiteral("sendErrorReportsCheckBox"));
    m_sendErrorReportsCheckBox->setToolTip(
        tr("<html><head/><body><p>When enabled Hux willl send application crash reports for analysis. Internet "
           "connection is required.</p></body></html>"));
    basicLayout->addWidget(m_sendErrorReportsCheckBox);
    basicLayout->addStretch();
    m_tabs->addTab(basic, QIcon(QStringLiteral(":/icons/config.png")), tr("Basic configuration"));

    auto* advanced = new QWidget(m_tabs);
    auto* advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->addWidget(header(tr("System shell settings"), "configLabel_4", advanced));
    m_sysShellButton = new QPushButton(QIcon(QStringLiteral(":/icons/access.png")), tr("System shell configuration ..."), advanced);
    m_sysShellButton->setObjectName(QStringLiteral("sysShellButton"));
    m_sysShellButton->setToolTip(
        tr("<html><head/><body><p>System shell allows to run application without access to system desktop which "
           "doesn't allow user to run other applications, access files etc. System restart will be required after "
           "changing this option.</p></body></html>"));
    advancedLayout->addWidget(m_sysShellButton);
    advancedLayout->addWidget(header(tr("Quick access settings"), "configLabel_7", advanced));
    m_quickActionDelaySpinBox = new QDoubleSpinBox(advanced);
    m_quickActionDelaySpinBox->setObjectName(QStringLiteral("quickActionDelaySpinBox"));
    m_quickActionDelaySpinBox->setRange(0.0, 10000.0);
    m_quickActionDelaySpinBox->setDecimals(1);
    m_quickActionDelaySpinBox->setSingleStep(0.1);
    m_quickActionDelaySpinBox->setSuffix(QStringLiteral(" s"));
    m_quickActionDelaySpinBox->setValue(0.0);
    m_quickActionDelaySpinBox->setToolTip(tr("Quick access timeout sets time after which quick access will be "
                                             "invoked. See `Quick access`  in keyboard shortcuts section."));
    auto* quickForm = new QFormLayout;
    auto* quickLabel = new QLabel(tr("Quick access timeout"), advanced);
    quickLabel->setObjectName(QStringLiteral("quickActionDelayLabel"));
    quickForm->addRow(quickLabel, m_quickActionDelaySpinBox);
    advancedLayout->addLayout(quickForm);
    auto* folders = new QFormLayout;
    auto addFolder = [&](const char* labelName, const QString& text, const char* editName, const char* buttonName,
                         QPushButton** button) {
        auto* label = new QLabel(text, advanced);
        label->setObjectName(QLatin1String(labelName));
        auto* edit = new QLineEdit(advanced);
        edit->setObjectName(QLatin1String(editName));
        *button = new QPushButton(QStringLiteral("..."), advanced);
        (*button)->setObjectName(QLatin1String(buttonName));
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(*button);
        folders->addRow(label, row);
        return edit;
    };
    QPushButton* exportButton = nullptr;
    QPushButton* videoButton = nullptr;
    QPushButton* backupButton = nullptr;
    m_exportPathLineEdit = addFolder("label", tr("Fixed path for exported files :"), "exportPathLineEdit",
        "exportPathButton", &exportButton);
    m_exportPathLineEdit->setToolTip(
        tr("<html><head/><body><p>In shell mode user access to disk will be limited to this directory. All user "
           "files like exported avi files, backup, reports, snapshots will be written in this directory. Leave this "
           "field empty to block access to the disk completely.</p></body></html>"));
    m_videoPathLineEdit = addFolder("label_5", tr("Fixed path for video files:"), "videoPathLineEdit",
        "videoPathButton", &videoButton);
    m_backupPathLineEdit = addFolder("label_6", tr("Fixed path for backup files:"), "backupPathLineEdit",
        "backupPathButton", &backupButton);
    advancedLayout->addLayout(folders);
    advancedLayout->addWidget(header(tr("Snapshot settings"), "configLabel_6", advanced));
    auto* snapshotForm = new QFormLayout;
    m_snapshotLabel = new QLabel(tr("Snapshot path"), advanced);
    m_snapshotLabel->setObjectName(QStringLiteral("snapshotLabel"));
    m_snapshotLineEdit = new QLineEdit(advanced);
    m_snapshotLineEdit->setObjectName(QStringLiteral("snapshotLineEdit"));
    m_snapshotLineEdit->setStatusTip(tr("Directory where the camera snapshots will be saved."));
    m_snapshotButton = new QPushButton(QStringLiteral("..."), advanced);
    m_snapshotButton->setObjectName(QStringLiteral("snapshotButton"));
    m_snapshotButton->setStatusTip(m_snapshotLineEdit->statusTip());
    auto* snapshotRow = new QHBoxLayout;
    snapshotRow->addWidget(m_snapshotLineEdit);
    snapshotRow->addWidget(m_snapshotButton);
    snapshotForm->addRow(m_snapshotLabel, snapshotRow);
    advancedLayout->addLayout(snapshotForm);
    advancedLayout->addWidget(header(tr("Advanced settings"), "configLabel_5", advanced));
    m_dxva20CheckBox = new QCheckBox(tr("Use hardware accelerated decoding when possible"), advanced);
    m_dxva20CheckBox->setObjectName(QStringLiteral("dxva20CheckBox"));
    m_dxva20CheckBox->setToolTip(tr("<html><head/><body><p>Turn on to use GPU to decode video if supported by "
                                    "system. This will reduce CPU load.</p></body></html>"));
    advancedLayout->addWidget(m_dxva20CheckBox);
    advancedLayout->addStretch();
    m_tabs->addTab(advanced, QIcon(QStringLiteral(":/icons/access.png")), tr("Advanced configuration"));
    m_tabs->setCurrentIndex(0);

    auto* desc = new QLabel(tr("<html><head/><body><p>All changes made in Language section and Hardware acceleration "
                               "decoding section will be visible after application restart.</p></body></html>"),
        this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    QFont small = desc->font();
    small.setPointSizeF(8.25);
    desc->setFont(small);
    layout->addWidget(desc);

    connect(exportButton, &QPushButton::clicked, this, &QHuxGeneralConfigurationView::selectExportPath);
    connect(videoButton, &QPushButton::clicked, this, &QHuxGeneralConfigurationView::selectVideoExportPath);
    connect(backupButton, &QPushButton::clicked, this, &QHuxGeneralConfigurationView::selectBackupExportPath);
    for (QLineEdit* edit : { m_exportPathLineEdit, m_videoPathLineEdit, m_backupPathLineEdit })
        connect(edit, &QLineEdit::editingFinished, this, &QHuxGeneralConfigurationView::updateExportPath);
    connect(m_snapshotButton, &QPushButton::clicked, this, &QHuxGeneralConfigurationView::selectSnapshotPath);
    connect(m_snapshotLineEdit, &QLineEdit::editingFinished, this, &QHuxGeneralConfigurationView::updateSnapshotPath);
}

SnapshotInterface* QHuxGeneralConfigurationView::snapshotService() const
{
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    QObject* plugin = plugins ? plugins->object(QStringLiteral("Snapshots")) : nullptr;
    return plugin ? qobject_cast<SnapshotInterface*>(plugin) : nullptr;
}

void QHuxGeneralConfigurationView::loadSnapshotPath()
{
    if (SnapshotInterface* snapshots = snapshotService()) {
        m_snapshotLineEdit->setText(snapshots->path());
        return;
    }
    m_snapshotButton->hide();
    m_snapshotLineEdit->hide();
    m_snapshotLabel->hide();
}

void QHuxGeneralConfigurationView::selectSnapshotPath()
{
    const QString folder = QHuxFileDialog::getExistingDirectory(
        this, tr("Select snapshot path"), m_snapshotLineEdit->text(), QFileDialog::ShowDirsOnly, 0);
    if (folder.isEmpty())
        return;
    m_snapshotLineEdit->setText(folder);
    if (SnapshotInterface* snapshots = snapshotService())
        snapshots->setPath(folder);
}

void QHuxGeneralConfigurationView::updateSnapshotPath()
{
    if (SnapshotInterface* snapshots = snapshotService())
        snapshots->setPath(m_snapshotLineEdit->text());
}

void QHuxGeneralConfigurationView::loadFields()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    loadSnapshotPath();

    m_pantrelPath = QDir(programFolder()).filePath(QStringLiteral("pantrel"));
    QString why;
    if (pantrelUsable(m_pantrelPath, &why)) {
        connect(m_sysShellButton, &QPushButton::clicked, this, &QHuxGeneralConfigurationView::showPantrel);
    } else {
        m_sysShellButton->hide();
        if (QFileInfo::exists(m_pantrelPath))
            qWarning().noquote() << "System shell configuration program not offered:" << m_pantrelPath << why;
    }

    IfSettingsManagerEx* settings = core ? core->settings() : nullptr;
    QIfPtr<IfSettings> coreGroup(settings ? settings->coreSettings() : nullptr);
    m_sendErrorReportsCheckBox->setChecked(coreGroup && coreGroup->value(QStringLiteral("reportErrors"), false).toBool());
    connect(m_sendErrorReportsCheckBox, &QCheckBox::clicked, this, &QHuxGeneralConfigurationView::sendErrorReports);

    const QString panel = m_app && m_app->cmdLine()
        ? m_app->cmdLine()->value(QLatin1String(ControlPanelOption), defaultControlPanel()).toString()
        : defaultControlPanel();
    QStringList words = QProcess::splitCommand(panel);
    if (!words.isEmpty()) {
        m_controlPanel = QStandardPaths::findExecutable(words.takeFirst());
        m_controlPanelArguments = words;
    }
    if (m_controlPanel.isEmpty())
        m_audioHardwareButton->hide();
    connect(m_audioHardwareButton, &QPushButton::clicked, this, &QHuxGeneralConfigurationView::audioHardware);

    m_exportPathLineEdit->setText(QHuxFileDialog::presetPath(0));
    m_videoPathLineEdit->setText(QHuxFileDialog::presetPath(1));
    m_backupPathLineEdit->setText(QHuxFileDialog::presetPath(2));

    loadUserPresence();
    loadAudio();
    loadMicrophone();
    loadQuickAccess();

    IfMediaCodecFactory* codecs = core ? core->codecs() : nullptr;
    m_dxva20CheckBox->setChecked(codecs && codecs->hardwareAcceleration());
    m_dxva20CheckBox->setEnabled(codecs != nullptr);
    connect(m_dxva20CheckBox, &QCheckBox::clicked, this, &QHuxGeneralConfigurationView::setHardwareAcceleration);

    // Connected after the first selection, so opening the page sets no style; any style but the dark
    // one shows as "Light" and stays as it is until the other entry is chosen.
    m_styleComboBox->addItem(tr("Dark"), QStringLiteral("hux"));
    m_styleComboBox->addItem(tr("Light"), QStringLiteral("win"));
    auto* root = dynamic_cast<QHux*>(m_app);
    QHuxStyle* style = root ? root->style() : nullptr;
    m_styleComboBox->setCurrentIndex(style && style->currentStyle() == QLatin1String("hux") ? 0 : 1);
    connect(m_styleComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QHuxGeneralConfigurationView::styleChanged);

    IfAppLanguage* language = core ? core->language() : nullptr;
    if (language) {
        m_languageComboBox->addItems(language->languages());
        m_languageComboBox->setCurrentIndex(m_languageComboBox->findText(language->language(), Qt::MatchExactly));
    }
    connect(m_languageComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QHuxGeneralConfigurationView::languageChanged);

    m_microphone = m_app ? m_app->microphone() : nullptr;
    m_microphoneObject = dynamic_cast<QObject*>(m_microphone);
    m_microphoneIsObject = m_microphoneObject != nullptr;
    if (m_microphone)
        m_microphone->setLevelMonitoring(true);
}

void QHuxGeneralConfigurationView::loadAudio()
{
    AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr;
    connect(m_testButton, &QPushButton::clicked, this, &QHuxGeneralConfigurationView::testAudio);
    if (audio)
        fillDevices(m_audioComboBox, audio->devices());
    if (m_audioComboBox->count() == 0) {
        m_testButton->setEnabled(false);
        m_audioVolumeSlider->setEnabled(false);
        return;
    }
    connect(m_audioComboBox, QOverload<int>::of(&QComboBox::activated), this,
        &QHuxGeneralConfigurationView::audioDeviceChanged);
    connect(m_audioVolumeSlider, &QSlider::valueChanged, this, &QHuxGeneralConfigurationView::audioVolumeChanged);
    selectDevice(m_audioComboBox, audio->device(), false);
    m_audioVolumeSlider->setValue(audio->volume());
}

void QHuxGeneralConfigurationView::loadMicrophone()
{
    AudioMicrophoneInterface* microphone = m_app ? m_app->microphone() : nullptr;
    if (microphone)
        fillDevices(m_microphoneComboBox, microphone->devices());
    if (m_microphoneComboBox->count() == 0) {
        m_microphoneVolumeSlider->setEnabled(false);
    } else {
        connect(m_microphoneComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &QHuxGeneralConfigurationView::microphoneDeviceChanged);
        connect(m_microphoneVolumeSlider, &QSlider::valueChanged, this,
            &QHuxGeneralConfigurationView::microphoneVolumeChanged);
        if (auto* source = dynamic_cast<QObject*>(microphone))
            connect(source, SIGNAL(audioLevelChanged(int)), m_microphoneLevelBar, SLOT(setValue(int)));
        selectDevice(m_microphoneComboBox, microphone->device(), true);
        m_microphoneVolumeSlider->setValue(microphone->volume());
    }
    if (auto* manager = dynamic_cast<QAudioMicrophoneManager*>(microphone))
        m_microphonePlayLocalCheckBox->setChecked(manager->isLocalPlayEnabled());
    connect(m_microphonePlayLocalCheckBox, &QCheckBox::toggled, this,
        &QHuxGeneralConfigurationView::microphoneLocalPlayChanged);
}

UserPresenceInterface* QHuxGeneralConfigurationView::userPresence() const
{
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    return plugins ? qobject_cast<UserPresenceInterface*>(plugins->object(QStringLiteral("UserPresence"))) : nullptr;
}

// The service keeps seconds; the page shows whole minutes.
void QHuxGeneralConfigurationView::loadUserPresence()
{
    if (UserPresenceInterface* presence = userPresence()) {
        m_userPresenceCheckBox->setChecked(presence->isEnabled());
        m_userPresenceSpinBox->setValue(presence->timeout() / 60);
        m_userPresenceSpinBox->setEnabled(presence->isEnabled());
    } else {
        m_userPresenceCheckBox->hide();
        m_userPresenceSpinBox->hide();
    }
    connect(m_userPresenceCheckBox, &QCheckBox::toggled, this, &QHuxGeneralConfigurationView::setUserPresence);
    connect(m_userPresenceSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
        &QHuxGeneralConfigurationView::setUserPresenceTimeout);
}

void QHuxGeneralConfigurationView::setUserPresence()
{
    if (UserPresenceInterface* presence = userPresence()) {
        presence->setEnabled(m_userPresenceCheckBox->isChecked());
        m_userPresenceSpinBox->setEnabled(m_userPresenceCheckBox->isChecked());
    }
}

void QHuxGeneralConfigurationView::setUserPresenceTimeout()
{
    if (UserPresenceInterface* presence = userPresence())
        presence->setTimeout(m_userPresenceSpinBox->value() * 60);
}

void QHuxGeneralConfigurationView::loadQuickAccess()
{
    QQuickAccessManager* manager = quickAccessManager(m_app);
    if (!manager)
        return;
    connect(m_quickActionDelaySpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
        &QHuxGeneralConfigurationView::quickActionDelayChanged);
    connect(manager, &QQuickAccessManager::delayChanged, this, &QHuxGeneralConfigurationView::updateDelay);
    updateDelay(manager->delay());
}

void QHuxGeneralConfigurationView::testAudio()
{
    if (auto* manager = dynamic_cast<QAudioPlayerManager*>(m_app ? m_app->audio() : nullptr))
        manager->playBeep();
}

void QHuxGeneralConfigurationView::updateDelay(int milliseconds)
{
    const QSignalBlocker blocker(m_quickActionDelaySpinBox);
    m_quickActionDelaySpinBox->setValue(milliseconds / 1000.0);
}

void QHuxGeneralConfigurationView::audioDeviceChanged(int index)
{
    AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr;
    if (audio && index >= 0)
        audio->setDevice(m_audioComboBox->itemText(index));
}

void QHuxGeneralConfigurationView::microphoneDeviceChanged(int index)
{
    AudioMicrophoneInterface* microphone = m_app ? m_app->microphone() : nullptr;
    if (microphone && index >= 0)
        microphone->setDevice(m_microphoneComboBox->itemText(index));
}

void QHuxGeneralConfigurationView::quickActionDelayChanged(double seconds)
{
    if (QQuickAccessManager* manager = quickAccessManager(m_app))
        manager->setDelay(delayMilliseconds(seconds));
}

void QHuxGeneralConfigurationView::audioVolumeChanged(int volume)
{
    if (AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr)
        audio->setVolume(volume);
}

void QHuxGeneralConfigurationView::microphoneVolumeChanged(int volume)
{
    if (AudioMicrophoneInterface* microphone = m_app ? m_app->microphone() : nullptr)
        microphone->setVolume(volume);
}

void QHuxGeneralConfigurationView::microphoneLocalPlayChanged()
{
    auto* manager = dynamic_cast<QAudioMicrophoneManager*>(m_app ? m_app->microphone() : nullptr);
    // The warning names the call as the log has always shown it; the box keeps the user's state.
    if (manager)
        ::qAssertL(manager->setLocalPlayEnabled(m_microphonePlayLocalCheckBox->isChecked()),
            "Q_VERIFY(m_app->microphone()->setLocalPlayEnabled(ui.microphonePlayLocalCheckBox->isChecked())) failed at "
            __FILE__ ":" Q_ASSERTL_STR(__LINE__),
            __FILE__, __LINE__);
}

void QHuxGeneralConfigurationView::showPantrel()
{
    // Re-checked: the file may have changed since the page opened.
    QString why;
    if (!pantrelUsable(m_pantrelPath, &why)) {
        qWarning().noquote() << "System shell configuration program not started:" << m_pantrelPath << why;
        return;
    }
    launch(m_pantrelPath, { QWinHelpers::currentUserSid() }, true);
}

void QHuxGeneralConfigurationView::audioHardware()
{
    if (!m_controlPanel.isEmpty())
        launch(m_controlPanel, m_controlPanelArguments, false);
}

void QHuxGeneralConfigurationView::styleChanged(int index)
{
    auto* root = dynamic_cast<QHux*>(m_app);
    if (index >= 0 && root && root->style())
        root->style()->setAppStyle(m_styleComboBox->itemData(index).toString());
}

void QHuxGeneralConfigurationView::languageChanged(int index)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (index >= 0 && core && core->language())
        core->language()->setLanguage(m_languageComboBox->itemText(index));
}

void QHuxGeneralConfigurationView::setHardwareAcceleration()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->codecs())
        core->codecs()->setHardwareAcceleration(m_dxva20CheckBox->isChecked());
}

void QHuxGeneralConfigurationView::sendErrorReports()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSettingsManagerEx* settings = core ? core->settings() : nullptr;
    QIfPtr<IfSettings> coreGroup(settings ? settings->coreSettings() : nullptr);
    if (!coreGroup)
        return;
    coreGroup->setValue(QStringLiteral("reportErrors"), m_sendErrorReportsCheckBox->isChecked());
    if (!coreGroup->value(QStringLiteral("reportErrors"), false).toBool() || !core->log())
        return;
    // The reports already waiting in the log folder go now, not only at the next start.
    startCrashReportTask(core, QDir(core->log()->logPath()).absolutePath(), 0);
}

void QHuxGeneralConfigurationView::selectFolder(QLineEdit* edit)
{
    const QString folder = QHuxFileDialog::getExistingDirectory(
        this, tr("Select export path"), edit->text(), QFileDialog::ShowDirsOnly, 0);
    if (folder.isEmpty())
        return;
    edit->setText(folder);
    updateExportPath();
}

void QHuxGeneralConfigurationView::selectExportPath()
{
    selectFolder(m_exportPathLineEdit);
}

void QHuxGeneralConfigurationView::selectVideoExportPath()
{
    selectFolder(m_videoPathLineEdit);
}

void QHuxGeneralConfigurationView::selectBackupExportPath()
{
    selectFolder(m_backupPathLineEdit);
}

void QHuxGeneralConfigurationView::updateExportPath()
{
    QHuxFileDialog::setPaths(QDir::toNativeSeparators(m_exportPathLineEdit->text()),
        QDir::toNativeSeparators(m_videoPathLineEdit->text()), QDir::toNativeSeparators(m_backupPathLineEdit->text()));
    QHuxFileDialog::savePaths(m_app);
}
