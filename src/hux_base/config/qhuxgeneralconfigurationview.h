#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>

class AudioMicrophoneInterface;
class SnapshotInterface;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class UserPresenceInterface;
class QTabWidget;
class ViewFactoryInterface;

// The workstation-wide options that act the moment they change (no Apply): language (next start),
// hardware decoding (next start), crash reports, the three fixed folders of the system shell mode,
// the visual style (at once), audio output and microphone (device, volume, test beep, level, local
// play), the quick-access delay, and the buttons that start the shell configuration program and the
// sound control panel. While the page exists the microphone is captured for its level bar.
class QHuxGeneralConfigurationView : public QViewWidget
{
    Q_OBJECT

public:
    // Starts a program detached with its arguments; elevated through the elevation program.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments, bool elevated)>;

    QHuxGeneralConfigurationView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QHuxGeneralConfigurationView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    // The GUI option naming the sound control panel, a command line split into program and arguments.
    static constexpr const char* ControlPanelOption = "audio.controlPanel";
    static QString defaultControlPanel() { return QStringLiteral("pavucontrol"); }

    // An elevated start of a file others can replace would run their code: the shell configuration
    // program is used only when it is a regular executable file, it and its folder are owned by
    // root or this user and not writable by group or others, and no folder above is writable by
    // group or others or owned by another user. why gets the reason when not.
    static bool pantrelUsable(const QString& path, QString* why = nullptr);

    // Tests replace the program folder and the launcher; empty/null restores the defaults.
    static void setProgramFolder(const QString& folder);
    static void setLauncher(Launcher launcher);
    // The name of the system's default output (input false) or input device; tests replace it.
    using DefaultDevice = std::function<QString(bool input)>;
    static void setDefaultDevice(DefaultDevice device);

    // Seconds to whole milliseconds, halves rounded up.
    static int delayMilliseconds(double seconds);

    QString pantrelPath() const { return m_pantrelPath; }

public slots:
    void testAudio();
    void updateDelay(int milliseconds);
    void audioDeviceChanged(int index);
    void microphoneDeviceChanged(int index);
    void quickActionDelayChanged(double seconds);
    void audioVolumeChanged(int volume);
    void microphoneVolumeChanged(int volume);
    void microphoneLocalPlayChanged();
    void showPantrel();
    void audioHardware();
    void styleChanged(int index);
    void languageChanged(int index);
    void setHardwareAcceleration();
    void sendErrorReports();
    void selectExportPath();
    void selectVideoExportPath();
    void selectBackupExportPath();
    void updateExportPath();
    void selectSnapshotPath();
    void updateSnapshotPath();
    void setUserPresence();
    void setUserPresenceTimeout();

private:
    void buildForm();
    // Every field from the program's settings and services.
    void loadFields();
    void loadAudio();
    void loadMicrophone();
    void loadQuickAccess();
    void loadUserPresence();
    UserPresenceInterface* userPresence() const;
    void selectFolder(QLineEdit* edit);
    // The store of the plugin "Snapshots"; null without it.
    SnapshotInterface* snapshotService() const;
    void loadSnapshotPath();

    QString m_pantrelPath;
    // The microphone switched active while the page exists, watched so that a service deleted
    // before the page is not touched again.
    AudioMicrophoneInterface* m_microphone = nullptr;
    QPointer<QObject> m_microphoneObject;
    bool m_microphoneIsObject = false;
    QString m_controlPanel;
    QStringList m_controlPanelArguments;

    QTabWidget* m_tabs = nullptr;
    QComboBox* m_languageComboBox = nullptr;
    QComboBox* m_styleComboBox = nullptr;
    QComboBox* m_audioComboBox = nullptr;
    QSlider* m_audioVolumeSlider = nullptr;
    QPushButton* m_testButton = nullptr;
    QComboBox* m_microphoneComboBox = nullptr;
    QSlider* m_microphoneVolumeSlider = nullptr;
    QProgressBar* m_microphoneLevelBar = nullptr;
    QCheckBox* m_microphonePlayLocalCheckBox = nullptr;
    QDoubleSpinBox* m_quickActionDelaySpinBox = nullptr;
    QCheckBox* m_userPresenceCheckBox = nullptr;
    QSpinBox* m_userPresenceSpinBox = nullptr;
    QPushButton* m_audioHardwareButton = nullptr;
    QPushButton* m_sysShellButton = nullptr;
    QLineEdit* m_exportPathLineEdit = nullptr;
    QLineEdit* m_snapshotLineEdit = nullptr;
    QPushButton* m_snapshotButton = nullptr;
    QLabel* m_snapshotLabel = nullptr;
    QLineEdit* m_videoPathLineEdit = nullptr;
    QLineEdit* m_backupPathLineEdit = nullptr;
    QCheckBox* m_sendErrorReportsCheckBox = nullptr;
    QCheckBox* m_dxva20CheckBox = nullptr;
};
