#include "app/qcoresettingsmanager.h"

#include "interfaces/ifcmdline.h"
#include "qassert.h"
#include "app/qcoresettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "files/qboundeduncompress.h"

#include <sys/stat.h>

namespace {

// Slicing-by-16 tables of the reflected polynomial 0x8408: sixteen bytes per step, the same values as
// qChecksum's nibble tables at several times their speed (listings checksum whole folders).
struct Crc16Tables
{
    quint16 t[16][256];
    Crc16Tables()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 crc = quint16(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
            t[0][i] = crc;
        }
        for (int i = 0; i < 256; ++i)
            for (int k = 1; k < 16; ++k)
                t[k][i] = quint16((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    }
};

qint64 crcOf(const QByteArray& data) { return QCoreSettingsManager::dataChecksum(data); }

// The checksum of a file's content, -1 when it cannot be read whole.
qint64 fileChecksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        return -1;
    const QByteArray content = file.readAll();
    if (file.error() != QFile::NoError)
        return -1;
    return crcOf(content);
}

// A file's size and modification time (ms since the epoch) from one stat. QFileInfo gives the time
// as local time, and its conversions to local time and back read the zone file again (glibc's
// tzset), which cost a listing of many files more than the rest of its stat calls.
bool sizeAndTime(const QString& path, qint64* size, qint64* modified)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *size = qint64(st.st_size);
    *modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
}

// The content of a qCompress record; empty when the record is damaged or claims more than the limit.
QByteArray uncompressed(const QByteArray& record)
{
    QByteArray content;
    qBoundedUncompress(record, QCoreSettingsManager::MaxImportFileSize, &content);
    return content;
}

} // namespace

qint64 QCoreSettingsManager::dataChecksum(const QByteArray& data)
{
    static const Crc16Tables tables;
    const auto& t = tables.t;
    const uchar* p = reinterpret_cast<const uchar*>(data.constData());
    qsizetype n = data.size();
    quint16 crc = 0xFFFF;
    while (n >= 16) {
        const quint16 a = quint16(crc ^ (p[0] | (p[1] << 8)));
        crc = quint16(t[15][a & 0xFF] ^ t[14][a >> 8] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]]
            ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]]
            ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
        p += 16;
        n -= 16;
    }
    while (n-- > 0)
        crc = quint16((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
    return qint64(quint16(~crc));
}

QCoreSettingsManager::~QCoreSettingsManager()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_checksums)
        m_checksums->release();
    m_checksums = nullptr;
    if (m_core)
        m_core->release();
    m_core = nullptr;
}

QString QCoreSettingsManager::rootFromOptions(const IfCmdLine* cmdLine)
{
    const QString option = cmdLine ? cmdLine->value(QStringLiteral("settings_path")).toString() : QString();
    if (option.isEmpty())
        return defaultRoot();
    return QDir(option).absolutePath();
}

QString QCoreSettingsManager::defaultRoot()
{
    QString application = QCoreApplication::applicationName().toLower();
    if (application.isEmpty())
        application = QStringLiteral("hux");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + application;
}

bool QCoreSettingsManager::isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool QCoreSettingsManager::isGroupName(const QString& name)
{
    return isPlainName(name) && !name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char('.'));
}

void QCoreSettingsManager::setRoot(const QString& path)
{
    if (!Q_ASSERTL(!path.isEmpty()))
        return;
    const QString root = QDir::cleanPath(QDir(path).absolutePath());
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    removeStaleLocks(root);
    m_root = root;
    if (m_core)
        m_core->release();
    m_core = new QCoreSettings(
        this, QString(), m_root + QLatin1String("/core/core.ini"), QStringLiteral("core"));
    m_core->addRef();
}

void QCoreSettingsManager::removeStaleLocks(const QString& root) const
{
    QStringList locks;
    QDirIterator it(root, { QStringLiteral("*.lock") }, QDir::Files | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        locks << it.next();
    // A lock that another running program still holds stays; one left by a process that is gone (or
    // older than the lock's stale time) is taken over and so removed.
    for (const QString& path : qAsConst(locks)) {
        QLockFile lockFile(path);
        if (lockFile.tryLock(0))
            lockFile.unlock();
    }
}

QString QCoreSettingsManager::root() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_root;
}

bool QCoreSettingsManager::isCurrentConnection(const QString& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !name.isEmpty() && name == m_connection;
}

void QCoreSettingsManager::barrier() const { std::lock_guard<std::recursive_mutex> lock(m_lock); }

bool QCoreSettingsManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSettingsManagerEx, IfSettingsManager, IfUnknownInterface>(this, iid, out);
}

QString QCoreSettingsManager::corePath() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_root.isEmpty())
        return QString();
    return m_root + QLatin1String("/core");
}

IfSettings* QCoreSettingsManager::coreSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_core;
}

bool QCoreSettingsManager::group(const QString& name, IfSettings** out)
{
    return makeGroup(Kind::Plain, name, out);
}

bool QCoreSettingsManager::localGroupForConnection(const QString& name, IfSettings** out)
{
    return makeGroup(Kind::Local, name, out);
}

bool QCoreSettingsManager::globalGroupForConnection(const QString& name, IfSettings** out)
{
    return makeGroup(Kind::Global, name, out);
}

bool QCoreSettingsManager::makeGroup(Kind kind, const QString& name, IfSettings** out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!Q_ASSERTL(!m_root.isEmpty()) || !Q_ASSERTL(isGroupName(name)))
        return false;
    QString folder = m_root + QLatin1String("/core");
    QString connection;
    if (kind != Kind::Plain) {
        checkConnected();
        connection = m_connection;
        folder += (kind == Kind::Local ? QLatin1String("/local/") : QLatin1String("/global/")) + connection;
    }
    const QString file
        = folder + QLatin1Char('/') + name.section(QLatin1Char('.'), 0, 0) + QLatin1String(".ini");
    QIfPtr<IfSettings> made(new QCoreSettings(this, connection, file, name));
    if (!out)
        return false;
    *out = made.detach();
    return true;
}

void QCoreSettingsManager::checkConnected() const { Q_ASSERTL(isConnected()); }

QString QCoreSettingsManager::globalGroupsPath() const
{
    return m_root + QLatin1String("/core/global/") + m_connection;
}

QString QCoreSettingsManager::globalDataPath() const
{
    return m_root + QLatin1String("/globalData/") + m_connection;
}

void QCoreSettingsManager::connect(const QString& connectionName)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    disconnect();
    // The name becomes a folder of the tree.
    if (!Q_ASSERTL(isPlainName(connectionName)) || !Q_ASSERTL(!m_root.isEmpty()))
        return;
    m_connection = connectionName;
    QDir().mkpath(globalDataPath());
    m_checksums = new QCoreSettings(this, m_connection,
        m_root + QLatin1String("/core/local/") + m_connection + QLatin1String("/checksums.ini"),
        QStringLiteral("checksums"));
    m_checksums->addRef();
}

bool QCoreSettingsManager::isConnected() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !m_connection.isEmpty();
}

void QCoreSettingsManager::disconnect()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_checksums)
        m_checksums->release();
    m_checksums = nullptr;
    m_connection.clear();
}

qint64 QCoreSettingsManager::storedChecksum(const QString& fileName) const
{
    if (!m_checksums)
        return -1;
    // The file names are the keys, so the group's key rule (lower-case first letter) does not apply.
    bool ok = false;
    const qint64 value = m_checksums->QSettings::value(fileName, qint64(-1)).toLongLong(&ok);
    return ok ? value : -1;
}

bool QCoreSettingsManager::saveGlobalDataFile(const QString& fileName, const QByteArray& data)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    checkConnected();
    if (m_root.isEmpty() || !isPlainName(fileName))
        return false;
    const QString folder = globalDataPath();
    QDir().mkpath(folder);
    // Written aside and renamed over the old file, so a failed write never leaves a cut file behind,
    // and the checksum is stored only for data that reached the disk.
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QFile::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit())
        return false;
    if (m_checksums) {
        m_checksums->QSettings::setValue(fileName, crcOf(data));
        m_checksums->sync();
    }
    return true;
}

bool QCoreSettingsManager::loadGlobalDataFile(const QString& fileName, QByteArray* data)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    checkConnected();
    if (!data || m_root.isEmpty() || !isPlainName(fileName))
        return false;
    QFile file(globalDataPath() + QLatin1Char('/') + fileName);
    if (!file.open(QFile::ReadOnly))
        return false;
    *data = file.readAll();
    return file.error() == QFile::NoError;
}

bool QCoreSettingsManager::deleteGlobalDataFile(const QString& fileName)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    checkConnected();
    if (m_root.isEmpty() || !isPlainName(fileName))
        return false;
    if (m_checksums) {
        m_checksums->QSettings::remove(fileName);
        m_checksums->sync();
    }
    const QString path = globalDataPath() + QLatin1Char('/') + fileName;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

QList<QGlobalDataFileInfo> QCoreSettingsManager::globalDataFiles()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    checkConnected();
    QList<QGlobalDataFileInfo> result;
    if (m_root.isEmpty())
        return result;
    const QFileInfoList entries
        = QDir(globalDataPath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    std::vector<std::pair<int, QString>> unknown;
    for (const QFileInfo& entry : entries) {
        // Only what the load and delete operations can reach by name.
        if (!isPlainName(entry.fileName()))
            continue;
        QGlobalDataFileInfo info;
        info.name = entry.fileName();
        const QString path = entry.absoluteFilePath();
        if (!sizeAndTime(path, &info.size, &info.lastModified))
            continue;
        info.checksum = storedChecksum(info.name);
        if (info.checksum == -1 && m_checksums)
            unknown.emplace_back(result.size(), path);
        result << info;
    }
    // A folder copied in behind the engine's back has no stored checksums: the files are read and
    // summed on several threads, each file on one.
    std::vector<qint64> sums(unknown.size(), -1);
    std::atomic<size_t> next{ 0 };
    const auto work = [&] {
        for (size_t i = next++; i < unknown.size(); i = next++)
            sums[i] = fileChecksum(unknown[i].second);
    };
    const size_t threads = std::min<size_t>(std::max(1, QThread::idealThreadCount()), (unknown.size() + 63) / 64);
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    for (size_t i = 0; i < unknown.size(); ++i) {
        result[unknown[i].first].checksum = sums[i];
        // Written once by the listing: a sync per file rewrote the whole group for every file.
        if (sums[i] != -1)
            m_checksums->QSettings::setValue(result[unknown[i].first].name, sums[i]);
    }
    if (m_checksums)
        m_checksums->sync();
    return result;
}

bool QCoreSettingsManager::exportGlobalGroups(QList<QGlobalGroupFile>* files)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    checkConnected();
    if (!files || m_root.isEmpty())
        return false;
    files->clear();
    const QDir folder(globalGroupsPath());
    const QStringList names = folder.entryList({ QStringLiteral("*.ini") }, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        if (!Q_VERIFY(file.open(QFile::ReadOnly)))
            return false;
        const QByteArray content = file.readAll();
        if (content.isEmpty())
            continue;
        files->append({ name, qCompress(content) });
    }
    return true;
}

bool QCoreSettingsManager::importGlobalGroups(const QList<QGlobalGroupFile>& files)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    checkConnected();
    // Without a connection the target would be the folder that holds every connection's set.
    if (m_root.isEmpty() || m_connection.isEmpty())
        return false;
    // The names come from outside and become file names.
    for (const QGlobalGroupFile& entry : files) {
        if (!Q_ASSERTL(isPlainName(entry.name)))
            return false;
    }
    const QString base = m_root + QLatin1String("/core/global");
    if (!Q_VERIFY(QDir().mkpath(base)))
        return false;
    // The new set is written completely beside the old one and only then swapped in: a failure
    // half-way leaves the current settings as they were.
    QTemporaryDir staged(base + QLatin1String("/.import-XXXXXX"));
    if (!Q_VERIFY(staged.isValid()))
        return false;
    QFile::setPermissions(staged.path(), QFileInfo(base).permissions());
    for (const QGlobalGroupFile& entry : files) {
        if (entry.data.isEmpty())
            continue;
        const QByteArray content = uncompressed(entry.data);
        QFile file(staged.filePath(entry.name));
        if (!Q_VERIFY(file.open(QFile::WriteOnly)))
            return false;
        if (!Q_VERIFY(!content.isEmpty() && file.write(content) == content.size()))
            return false;
        if (!Q_VERIFY(file.flush()))
            return false;
    }
    if (!swapFolders(staged.path(), globalGroupsPath()))
        return false;
    staged.setAutoRemove(false);
    return true;
}

bool QCoreSettingsManager::swapFolders(const QString& staged, const QString& target)
{
    QDir fs;
    if (!QFileInfo::exists(target))
        return Q_VERIFY(fs.rename(staged, target));
    const QString aside = staged + QLatin1String(".old");
    if (!Q_VERIFY(fs.rename(target, aside)))
        return false;
    if (!Q_VERIFY(fs.rename(staged, target))) {
        Q_VERIFY(fs.rename(aside, target));
        return false;
    }
    // Folders below the old one are not part of the exchanged set: they stay.
    const QStringList folders = QDir(aside).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        if (!QFileInfo::exists(target + QLatin1Char('/') + name))
            Q_VERIFY(fs.rename(aside + QLatin1Char('/') + name, target + QLatin1Char('/') + name));
    }
    Q_VERIFY(QDir(aside).removeRecursively());
    return true;
}
