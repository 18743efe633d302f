#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/systemsettingsinterface.h"
#include "systemsettings/qsystemsettingsmessages.h"

#include <QtCore/QObject>

class IfCmd;
class IfObjectProxy;
class IfSettingsManagerEx;
class SettingsManagerInterfaceEx;

// The central settings store ("SystemSettings"): at a synchronised connection it downloads the
// connection's global settings files of the engine and the GUI and brings the global data files in
// line with the central server's; on demand it uploads them. Every command goes to
// "object.systemSettings..centralServer" and is waited for behind the wait dialog.
class QHuxPluginSystemSettings : public QObject, public HuxPluginInterface, public SystemSettingsInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface SystemSettingsInterface)

public:
    explicit QHuxPluginSystemSettings(QObject* parent = nullptr);
    ~QHuxPluginSystemSettings() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    bool load(const QString& connectionId, QWidget* parent) override;
    bool save(QWidget* parent) override;

signals:
    void processingFile(const QString& fileName, int operation);
    void progress(int percentage, int direction);

private:
    template <class I> bool create(I** out);
    bool run(IfCmd* cmd, QWidget* parent);
    bool remoteDataFiles(QList<QDataFileInfo>* files, QWidget* parent);
    bool downloadDataFiles(QWidget* parent);
    bool uploadDataFiles(QWidget* parent);
    bool loadDataFile(const QString& name, QWidget* parent);
    bool saveDataFile(const QString& name, QWidget* parent);
    bool deleteDataFile(const QString& name, QWidget* parent);
    void logInfo(const QString& text);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfSettingsManagerEx* m_coreSettings = nullptr;
    SettingsManagerInterfaceEx* m_guiSettings = nullptr;
};
