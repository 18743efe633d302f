#include "qhuxpluginsnapshots.h"

#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "files/qimagesmanager.h"
#include "general/qgeneralmessages.h"
#include "general/qiomessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "qgenericactionfactory.h"
#include "qgenericviewfactory.h"
#include "qhuxutils.h"
#include "qsnapshotaction.h"
#include "qsnapshotview.h"

#include "files/qwholefile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QStandardPaths>

#include <limits>
#include <memory>

namespace {

const QString Source = QStringLiteral("Snapshots");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool holdsSeparator(const QString& text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QChar(0));
}

} // namespace

QHuxPluginSnapshots::QHuxPluginSnapshots(const QString& applicationName, QObject* parent)
    : QObject(parent)
    , m_applicationName(applicationName)
{
    setObjectName(QStringLiteral("Snapshots"));
}

QHuxPluginSnapshots::~QHuxPluginSnapshots() = default;

bool QHuxPluginSnapshots::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    IfApp* core = app->core();
    if (core && core->ioManager())
        registerGeneralMessages(core->ioManager());
    CmdLineInterface* options = app->cmdLine();
    const auto option = [options](const char* key, const QVariant& fallback) {
        return options ? options->value(QLatin1String(key), fallback) : fallback;
    };
    m_thumbnails = option("snapshot.thumbnails", true).toBool();
    m_preciseTime = option("snapshot.preciseTime", true).toBool();
    m_quality = option("snapshot.quality", -1).toInt();
    m_thumbCx = option("snapshots.thumbnail.cx", 200).toInt();
    m_thumbCy = option("snapshots.thumbnail.cy", 200).toInt();
    if (auto* connection = dynamic_cast<QObject*>(app->connection())) {
        Q_VERIFY(connect(connection, SIGNAL(loadSettings()), this, SLOT(loadSettings())));
        Q_VERIFY(connect(connection, SIGNAL(saveSettings()), this, SLOT(saveSettings())));
    }
    if (ActionManagerInterface* actions = app->actions()) {
        auto* factory = new QGenericActionFactory<QSnapshotAction>(app, 3);
        if (!actions->addFactory(QStringLiteral("Snapshot"), QStringLiteral("Server"), tr("Make snapshot"),
                QStringLiteral("snapshot"), factory))
            delete factory;
    }
    if (ViewManagerInterface* views = app->views()) {
        auto* factory = new QGenericViewFactory<QSnapshotView>(app, 15);
        if (!views->addFactory(QStringLiteral("SnapshotView"), QStringLiteral("Other"), tr("Snapshots"),
                QStringLiteral("snapshot"), factory, tr("Camera snapshot browser for Hux4 application.")))
            delete factory;
    }
    return true;
}

void QHuxPluginSnapshots::exit()
{
    m_watcher.reset();
}

QString QHuxPluginSnapshots::defaultPath() const
{
    // No drive letters here: the user's data location stands for the data drive.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + dataFolderName(m_applicationName) + QStringLiteral("/Snapshots");
}

void QHuxPluginSnapshots::loadSettings()
{
    QString stored;
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    if (settings) {
        std::unique_ptr<LocalSettingsInterface> group(settings->localSettings(QStringLiteral("snapshots")));
        if (group)
            stored = group->value(QStringLiteral("path")).toString();
    }
    setPath(stored.isEmpty() ? defaultPath() : stored);
}

void QHuxPluginSnapshots::saveSettings()
{
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    if (!settings)
        return;
    std::unique_ptr<LocalSettingsInterface> group(settings->localSettings(QStringLiteral("snapshots")));
    if (group)
        group->setValue(QStringLiteral("path"), m_path);
}

void QHuxPluginSnapshots::setPath(const QString& path)
{
    const QString absolute = QDir(path).absolutePath();
    if (!m_path.isEmpty() && absolute == m_path)
        return;
    m_path = absolute;
    m_thumbPath = absolute + QStringLiteral("/.thumb");
    ensureFolders();
    refreshEntries();
    m_watcher.reset(new QFileSystemWatcher);
    m_watcher->addPath(m_path);
    Q_VERIFY(connect(m_watcher.get(), SIGNAL(directoryChanged(QString)), this, SLOT(directoryChanged())));
    saveSettings();
    emit listChanged();
}

QString QHuxPluginSnapshots::path() const
{
    return m_path;
}

void QHuxPluginSnapshots::directoryChanged()
{
    refreshEntries();
    emit listChanged();
}

void QHuxPluginSnapshots::refreshEntries()
{
    m_entries = m_path.isEmpty() ? QStringList()
                                 : QDir(m_path).entryList({ QStringLiteral("*.jpg") },
                                     QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
}

void QHuxPluginSnapshots::log(const QString& text)
{
    if (AppLogInterface* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, Source);
}

void QHuxPluginSnapshots::ensureFolders()
{
    if (!QDir().mkpath(m_path))
        log(QStringLiteral("Error creating snapshot path!"));
    if (!QDir().mkpath(m_thumbPath))
        log(QStringLiteral("Error creating thumbnail path!"));
}

QString QHuxPluginSnapshots::snapshotFileName(const SnapshotInfo& info)
{
    return QStringLiteral("T%1 C%2 F%3 %4 %5.jpg")
        .arg(info.time)
        .arg(info.channel + 1)
        .arg(info.fromFrame)
        .arg(info.device, info.name);
}

SnapshotInfo QHuxPluginSnapshots::parseFileName(const QString& fileName)
{
    SnapshotInfo info;
    const QStringList pieces = fileName.split(QLatin1Char(' '));
    if (pieces.size() <= 4)
        return info;
    bool ok = false;
    const qint64 time = pieces[0].mid(1).toLongLong(&ok);
    info.time = ok ? time : 0;
    // The lowest int has no camera before it; it reads as a camera number that is not one.
    const int camera = pieces[1].mid(1).toInt();
    info.channel = camera == std::numeric_limits<int>::min() ? -1 : camera - 1;
    info.fromFrame = pieces[2].mid(1).toInt();
    info.device = pieces[3];
    const QString rest = pieces.mid(4).join(QLatin1Char(' '));
    info.name = rest.left(qMax(0, rest.size() - 4));
    return info;
}

bool QHuxPluginSnapshots::isSafeRecord(const SnapshotInfo& info)
{
    return !holdsSeparator(info.name) && !holdsSeparator(info.device);
}

QString QHuxPluginSnapshots::fileName(const SnapshotInfo& info) const
{
    return snapshotFileName(info);
}

QString QHuxPluginSnapshots::filePath(const SnapshotInfo& info) const
{
    return QDir(m_path).absoluteFilePath(fileName(info));
}

SnapshotInfo QHuxPluginSnapshots::snapshotInfo(const QString& fileName) const
{
    return parseFileName(fileName);
}

bool QHuxPluginSnapshots::snapshots(const QString& filter, qint64 from, qint64 to, QList<SnapshotInfo>& list)
{
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    list.clear();
    for (const QString& entry : qAsConst(m_entries)) {
        const SnapshotInfo info = snapshotInfo(entry);
        if (info.time == 0 || info.time < from || info.time > to)
            continue;
        bool passes = true;
        for (const QString& word : words)
            if (!info.name.startsWith(word) && !info.name.contains(QLatin1Char(' ') + word)) {
                passes = false;
                break;
            }
        if (passes)
            list.append(info);
    }
    return true;
}

QImage QHuxPluginSnapshots::decodePicture(const QByteArray& bytes)
{
    const int side = QImagesManager::DefaultMaxPictureSide;
    return QImagesManager::decodeBounded(bytes, QSize(side, side));
}

QByteArray QHuxPluginSnapshots::snapshotData(const SnapshotInfo& info, bool thumbnail)
{
    if (thumbnail && m_thumbnails) {
        QFile file(QDir(m_thumbPath).absoluteFilePath(fileName(info)));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return readAll(filePath(info));
}

QImage QHuxPluginSnapshots::snapshotImage(const SnapshotInfo& info, bool thumbnail)
{
    return decodePicture(snapshotData(info, thumbnail));
}

bool QHuxPluginSnapshots::saveSnapshot(const SnapshotInfo& info, const QImage& image)
{
    const QByteArray jpeg = QHuxUtils::imageToByteArray(image, "JPG", -1);
    if (jpeg.isEmpty())
        return false;
    return saveSnapshot(info, jpeg);
}

bool QHuxPluginSnapshots::saveSnapshot(const SnapshotInfo& info, const QByteArray& jpeg)
{
    // A "/" would put the file into another folder, a NUL would cut its name.
    if (!isSafeRecord(info))
        return false;
    Q_ASSERTL(info.isEqual(snapshotInfo(fileName(info))));
    if (jpeg.isEmpty() || m_path.isEmpty())
        return false;
    ensureFolders();
    // The picture first: a thumbnail without its picture would list a snapshot that is not there.
    QString reason;
    if (!QWholeFile::save(filePath(info), jpeg, &reason)) {
        log(QStringLiteral("Snapshot %1 not saved: %2").arg(filePath(info), reason));
        return false;
    }
    const QImage picture = decodePicture(jpeg);
    if (picture.isNull()) {
        log(QStringLiteral("Snapshot picture cannot be decoded, no thumbnail written: %1").arg(fileName(info)));
        return true;
    }
    const QSize box = QSize(m_thumbCx, m_thumbCy).boundedTo(picture.size());
    if (box.isEmpty())
        return true;
    const QByteArray thumb = QHuxUtils::imageToByteArray(
        picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation), "JPG", -1);
    const QString thumbPath = QDir(m_thumbPath).absoluteFilePath(fileName(info));
    // A thumbnail is made again from its picture when it is missing: its failure is only logged.
    if (!thumb.isEmpty() && !QWholeFile::save(thumbPath, thumb, &reason))
        log(QStringLiteral("Snapshot thumbnail %1 not saved: %2").arg(thumbPath, reason));
    return true;
}

bool QHuxPluginSnapshots::removeSnapshot(const SnapshotInfo& info)
{
    if (m_path.isEmpty())
        return false;
    QFile::remove(QDir(m_thumbPath).absoluteFilePath(fileName(info)));
    return QFile::remove(filePath(info));
}

bool QHuxPluginSnapshots::renameSnapshot(const SnapshotInfo& info, const QString& newName)
{
    SnapshotInfo renamed = info;
    renamed.name = newName;
    if (m_path.isEmpty() || !isSafeRecord(renamed))
        return false;
    // The thumbnail follows only a renamed picture, so that a refused rename keeps the pair.
    if (!QFile::rename(filePath(info), filePath(renamed)))
        return false;
    const QDir thumbs(m_thumbPath);
    QFile::rename(thumbs.absoluteFilePath(fileName(info)), thumbs.absoluteFilePath(fileName(renamed)));
    return true;
}

QByteArray QHuxPluginSnapshots::requestSnapshot(SnapshotInfo& info, bool archive, QWidget* parent)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->ioManager())
        return QByteArray();
    IfSnapshotGet* created = nullptr;
    if (!core->ioManager()->create(&created) || !created)
        return QByteArray();
    const QIfPtr<IfSnapshotGet> cmd = QIfPtr<IfSnapshotGet>::adopt(created);
    QSnapshotGetRequest& req = cmd->req();
    req.time = info.time;
    req.archive = archive;
    req.options = 0;
    req.format = QStringLiteral("JPG");
    req.quality = m_quality;
    req.precise = m_preciseTime;
    IfDeviceManager* devices = core->devices();
    const QString object = devices
        ? devices->channelObject(QChannelInfo(info.device, QStringLiteral("video"), info.channel, -1))
        : QString();
    if (object.isEmpty() || !executeObjectCmd(object, cmd.get(), parent, m_app, QString()))
        return QByteArray();
    info.time = cmd->res().time;
    return cmd->res().data;
}
