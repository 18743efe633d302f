#include "qsystemsettingsmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

#include <QtCore/QHash>

Q_RECORD_FAMILY("system_settings_messages")

Q_DEFINE_RECORD(QSettingsFile)
Q_DEFINE_RECORD(QDataFileInfo)
Q_DEFINE_RECORD(QSystemSettingsData)
Q_DEFINE_RECORD(QSystemSettingsLoadReq)
Q_DEFINE_RECORD(QSystemSettingsLoadRes)
Q_DEFINE_RECORD(QSystemSettingsSaveReq)
Q_DEFINE_RECORD(QSystemSettingsSaveRes)
Q_DEFINE_RECORD(QSystemSettingsGetDataFileListReq)
Q_DEFINE_RECORD(QSystemSettingsGetDataFileListRes)
Q_DEFINE_RECORD(QSystemSettingsLoadDataFileReq)
Q_DEFINE_RECORD(QSystemSettingsLoadDataFileRes)
Q_DEFINE_RECORD(QSystemSettingsSaveDataFileReq)
Q_DEFINE_RECORD(QSystemSettingsSaveDataFileRes)
Q_DEFINE_RECORD(QSystemSettingsDeleteDataFileReq)
Q_DEFINE_RECORD(QSystemSettingsDeleteDataFileRes)

Q_DEFINE_CMD(SystemSettingsLoad, 0)
Q_DEFINE_CMD(SystemSettingsSave, 0)
Q_DEFINE_CMD(SystemSettingsGetDataFileList, 0)
Q_DEFINE_CMD(SystemSettingsLoadDataFile, 0)
Q_DEFINE_CMD(SystemSettingsSaveDataFile, 0)
Q_DEFINE_CMD(SystemSettingsDeleteDataFile, 0)

void registerSystemSettingsMessages(IfIoManager* manager)
{
    qRegisterMessages<QSystemSettingsLoad, QSystemSettingsSave, QSystemSettingsGetDataFileList,
        QSystemSettingsLoadDataFile, QSystemSettingsSaveDataFile, QSystemSettingsDeleteDataFile>(manager);
}

QDataFileInfo systemSettingsFileInfo(const QString& name, const QByteArray& bytes)
{
    QDataFileInfo info;
    info.name = name;
    info.size = bytes.size();
    info.checksum = bytes.isEmpty() ? 0 : qChecksum(bytes.constData(), uint(bytes.size()));
    return info;
}

QList<QDataFileInfo> systemSettingsFilesByName(const QList<QDataFileInfo>& files)
{
    QList<QDataFileInfo> table;
    QHash<QString, int> index;
    for (const QDataFileInfo& file : files) {
        const auto it = index.constFind(file.name);
        if (it != index.constEnd()) {
            table[it.value()] = file;
        } else {
            index.insert(file.name, table.size());
            table.append(file);
        }
    }
    return table;
}
