#pragma once

#include "qviewwidget.h"

#include <QtCore/QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ViewFactoryInterface;

// The workstation-wide options that act the moment they change (no Apply): language (next start),
// hardware decoding (next start), crash reports, the three fixed folders of the system shell mode,
// the visual style (at once), and the buttons that start the shell configuration program and the sound control panel.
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
    // program is used only when it is a regular executable file and neither it nor its folder is
    // writable by group or others. why gets the reason when not.
    static bool pantrelUsable(const QString& path, QString* why = nullptr);

    // Tests replace the program folder and the launcher; empty/null restores the defaults.
    static void setProgramFolder(const QString& folder);
    static void setLauncher(Launcher launcher);

    QString pantrelPath() const { return m_pantrelPath; }

public slots:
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

private:
    void buildForm();
    void load();
    void selectFolder(QLineEdit* edit);

    QString m_pantrelPath;
    QString m_controlPanel;
    QStringList m_controlPanelArguments;

    QTabWidget* m_tabs = nullptr;
    QComboBox* m_languageComboBox = nullptr;
    QComboBox* m_styleComboBox = nullptr;
    QPushButton* m_audioHardwareButton = nullptr;
    QPushButton* m_sysShellButton = nullptr;
    QLineEdit* m_exportPathLineEdit = nullptr;
    QLineEdit* m_videoPathLineEdit = nullptr;
    QLineEdit* m_backupPathLineEdit = nullptr;
    QCheckBox* m_sendErrorReportsCheckBox = nullptr;
    QCheckBox* m_dxva20CheckBox = nullptr;
};
