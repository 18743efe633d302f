#include "qkolsbackupfolder.h"

#include "files/qwholefile.h"
#include "qkolsutils.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextCodec>

namespace QKolsBackupFolder {

namespace {

bool inside(const QString& path, const QString& root) { return path == root || path.startsWith(root + '/'); }

// Never replaces: an existing entry, even a dangling link, stays as it is.
bool exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

void copyFile(const QFileInfo& from, const QString& to)
{
    if (exists(to))
        return;
    if (QFile::copy(from.absoluteFilePath(), to))
        QFile::setPermissions(to, from.permissions());
}

// A link is kept as a link, relative to its own folder, when its target lies inside the bundle; a
// link out of it would make the copy depend on (or expose) files of this computer.
void copyLink(const QFileInfo& from, const QString& to, const QString& root)
{
    const QString target = QFileInfo(from.symLinkTarget()).canonicalFilePath();
    if (target.isEmpty() || !inside(target, root) || exists(to))
        return;
    // The copy mirrors the bundle, so the same relative target holds there.
    QFile::link(QDir(from.absolutePath()).relativeFilePath(target), to);
}

} // namespace

QString dataPath(const QKolsBackupTaskData& task)
{
    if (task.player)
        return task.destinationPath + QStringLiteral("/data");
    return QDir(task.destinationPath).absolutePath();
}

QString playerPath(const QKolsBackupTaskData& task)
{
    return QDir(task.destinationPath + QStringLiteral("/player")).absolutePath();
}

QString playerSource(const QString& programFolder) { return programFolder + QStringLiteral("/backup"); }

bool copyPlayer(const QString& source, const QKolsBackupTaskData& task, QString* error)
{
    const QDir sourceDir(source);
    const QString root = QFileInfo(source).canonicalFilePath();
    if (!sourceDir.exists() || root.isEmpty()) {
        if (error)
            *error = QStringLiteral("Can't find player directory %1").arg(sourceDir.absolutePath());
        return false;
    }
    const QString player = playerPath(task);
    QDir().mkpath(player);
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(root).relativeFilePath(info.absoluteFilePath());
        const QString to = player + '/' + relative;
        if (info.isSymLink()) {
            copyLink(info, to, root);
            continue;
        }
        if (info.isDir()) {
            QDir().mkpath(to);
            continue;
        }
        if (info.isFile())
            copyFile(info, to);
    }
    const QFileInfo start(root + QStringLiteral("/START.sh"));
    if (start.isFile() && !start.isSymLink())
        copyFile(start, task.destinationPath + QStringLiteral("/START.sh"));
    return true;
}

QByteArray locationIniText(const QList<qint32>& channels, const std::function<QString(int)>& videoName)
{
    if (!videoName)
        return QByteArray();
    QString text;
    for (qint32 channel : channels) {
        QString name = videoName(channel);
        name.replace('\r', ' ').replace('\n', ' ');
        text += QStringLiteral("[CHANNEL%1]\r\nNAME=%2\r\n").arg(channel, 3, 10, QLatin1Char('0')).arg(name);
    }
    return archiveTextCodec()->fromUnicode(text);
}

bool writeLocationIni(const QString& dataPath, const QByteArray& text, QString* reason)
{
    return QWholeFile::save(dataPath + QStringLiteral("/location.ini"), text, reason);
}

} // namespace QKolsBackupFolder
