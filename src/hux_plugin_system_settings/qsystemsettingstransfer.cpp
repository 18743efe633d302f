#include "qsystemsettingstransfer.h"

#include "interfaces/ifsettingsmanager.h"
#include "interfaces/settingsinterface.h"

namespace QSystemSettingsTransfer {

bool applySettings(IfSettingsManagerEx* core, SettingsManagerInterfaceEx* gui, const QSystemSettingsData& settings)
{
    if (settings.coreSettings.isEmpty() && settings.guiSettings.isEmpty())
        return true;
    if (!core || !gui)
        return false;
    QList<QGlobalGroupFile> coreFiles;
    for (const QSettingsFile& file : settings.coreSettings)
        coreFiles.append(QGlobalGroupFile { file.name, file.data });
    if (!core->importGlobalGroups(coreFiles))
        return false;
    QList<SettingsFileItem> guiFiles;
    for (const QSettingsFile& file : settings.guiSettings)
        guiFiles.append(SettingsFileItem { file.name, file.data });
    return gui->importAll(guiFiles);
}

bool collectSettings(IfSettingsManagerEx* core, SettingsManagerInterfaceEx* gui, QSystemSettingsData* settings)
{
    if (!core || !gui || !settings)
        return false;
    QList<QGlobalGroupFile> coreFiles;
    if (!core->exportGlobalGroups(&coreFiles))
        return false;
    QList<SettingsFileItem> guiFiles;
    if (!gui->exportAll(guiFiles))
        return false;
    settings->coreSettings.clear();
    for (const QGlobalGroupFile& file : coreFiles)
        settings->coreSettings.append(QSettingsFile { file.name, file.data });
    settings->guiSettings.clear();
    for (const SettingsFileItem& file : guiFiles)
        settings->guiSettings.append(QSettingsFile { file.name, file.data });
    return true;
}

QList<QDataFileInfo> localDataFiles(IfSettingsManagerEx* core)
{
    QList<QDataFileInfo> files;
    if (!core)
        return files;
    for (const QGlobalDataFileInfo& info : core->globalDataFiles()) {
        QDataFileInfo file;
        file.name = info.name;
        file.size = info.size;
        file.lastModified = info.lastModified;
        file.checksum = info.checksum;
        files.append(file);
    }
    return systemSettingsFilesByName(files);
}

bool sameFile(const QDataFileInfo& local, const QDataFileInfo& remote)
{
    // An unknown local checksum (-1) matches no remote one.
    return local.name == remote.name && local.size == remote.size && local.checksum >= 0
        && local.checksum == remote.checksum;
}

} // namespace QSystemSettingsTransfer
