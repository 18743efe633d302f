#include "fakesystemsettingsobject.h"

#include "app/qcoresettingsmanager.h"
#include "interfaces/ifobjectmanager.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

FakeSystemSettingsObject::FakeSystemSettingsObject(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    m_observer.registerHandler<IfSystemSettingsLoad>(this, &FakeSystemSettingsObject::onLoad);
    m_observer.registerHandlerForAdmin<IfSystemSettingsSave>(this, &FakeSystemSettingsObject::onSave);
    m_observer.registerHandler<IfSystemSettingsGetDataFileList>(this, &FakeSystemSettingsObject::onGetDataFileList);
    m_observer.registerHandler<IfSystemSettingsLoadDataFile>(this, &FakeSystemSettingsObject::onLoadDataFile);
    m_observer.registerHandlerForAdmin<IfSystemSettingsSaveDataFile>(this, &FakeSystemSettingsObject::onSaveDataFile);
    m_observer.registerHandlerForAdmin<IfSystemSettingsDeleteDataFile>(
        this, &FakeSystemSettingsObject::onDeleteDataFile);
}

FakeSystemSettingsObject::~FakeSystemSettingsObject() { unbind(); }

bool FakeSystemSettingsObject::bind(IfObjectManager* objects, const QString& name)
{
    return m_observer.connectEx(objects, name);
}

void FakeSystemSettingsObject::unbind() { m_observer.disconnect(); }

void FakeSystemSettingsObject::setSettings(const QSystemSettingsData& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
}

QSystemSettingsData FakeSystemSettingsObject::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void FakeSystemSettingsObject::setDataFile(const QString& name, const QByteArray& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QFile file(m_dir.filePath(name));
    if (QCoreSettingsManager::isPlainName(name) && file.open(QFile::WriteOnly))
        file.write(data);
}

QMap<QString, QByteArray> FakeSystemSettingsObject::dataFiles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(m_dir.path()).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QFile::ReadOnly))
            files.insert(info.fileName(), file.readAll());
    }
    return files;
}

void FakeSystemSettingsObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

void FakeSystemSettingsObject::failFile(const QString& fileName, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileFailures.insert(fileName, status);
}

QStringList FakeSystemSettingsObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Under the lock: records the command and answers a planned failure or a bad name. False: completed.
bool FakeSystemSettingsObject::begin(IfCmd* cmd, const QString& file)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(file.isNull() ? name : name + QLatin1Char(' ') + file);
    const auto failure = m_failures.constFind(name);
    if (failure != m_failures.constEnd()) {
        cmd->setError(failure.value());
        return false;
    }
    if (!file.isNull()) {
        const auto fileFailure = m_fileFailures.constFind(file);
        if (fileFailure != m_fileFailures.constEnd()) {
            cmd->setError(fileFailure.value());
            return false;
        }
        if (!QCoreSettingsManager::isPlainName(file)) {
            cmd->setError(IfCmdBase::Failed);
            return false;
        }
    }
    return true;
}

void FakeSystemSettingsObject::onLoad(int, IfSystemSettingsLoad* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().settings = m_settings;
    cmd->setResult(true);
}

void FakeSystemSettingsObject::onSave(int, IfSystemSettingsSave* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_settings = cmd->req().settings;
    cmd->setResult(true);
}

void FakeSystemSettingsObject::onGetDataFileList(int, IfSystemSettingsGetDataFileList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    for (const QFileInfo& info : QDir(m_dir.path()).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (!file.open(QFile::ReadOnly))
            continue;
        QDataFileInfo entry = systemSettingsFileInfo(info.fileName(), file.readAll());
        entry.lastModified = info.lastModified().toMSecsSinceEpoch();
        cmd->res().files.append(entry);
    }
    cmd->setResult(true);
}

void FakeSystemSettingsObject::onLoadDataFile(int, IfSystemSettingsLoadDataFile* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd, cmd->req().name))
        return;
    QFile file(m_dir.filePath(cmd->req().name));
    if (!file.open(QFile::ReadOnly)) {
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    cmd->res().data = file.readAll();
    cmd->setResult(true);
}

void FakeSystemSettingsObject::onSaveDataFile(int, IfSystemSettingsSaveDataFile* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd, cmd->req().name))
        return;
    QFile file(m_dir.filePath(cmd->req().name));
    const bool ok = file.open(QFile::WriteOnly) && file.write(cmd->req().data) == cmd->req().data.size();
    cmd->setResult(ok);
}

void FakeSystemSettingsObject::onDeleteDataFile(int, IfSystemSettingsDeleteDataFile* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd, cmd->req().name))
        return;
    const QString path = m_dir.filePath(cmd->req().name);
    cmd->setResult(!QFile::exists(path) || QFile::remove(path));
}
