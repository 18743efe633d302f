#include "qreportstore.h"

#include "files/qwholefile.h"
#include "interfaces/settingsinterface.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QUuid>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct QReportStore::Relay
{
    // Posted under it; the store's end takes it first.
    std::mutex mutex;
    QObject* context = nullptr;
};

namespace {

// The stores' writes off the GUI thread: one writing thread while there is work, one waiting write
// per file. Never destroyed, so that the program's end waits for no write (a cut write leaves the
// report stored before, as the file is written whole).
struct Writes
{
    struct Job
    {
        std::function<QByteArray()> make;
        quint64 generation = 0;
        std::shared_ptr<QReportStore::Relay> relay;
        std::function<void()> written; // on the relay's context, once the file is whole
    };
    std::mutex mutex;
    std::condition_variable idle;
    QHash<QString, Job> waiting;
    // Per file, the newest write or removal asked for: a write overtaken by a removal is undone.
    QHash<QString, quint64> generations;
    bool running = false;
    std::function<void()> gate;

    static Writes& instance()
    {
        static Writes* writes = new Writes;
        return *writes;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!waiting.isEmpty()) {
            const QString path = waiting.begin().key();
            const Job job = waiting.take(path);
            const std::function<void()> before = gate;
            lock.unlock();
            if (before)
                before();
            const QByteArray blob = job.make();
            QString reason;
            bool ok = false;
            if (blob.size() > QReportStore::MaxBytes)
                reason = QStringLiteral("larger than %1 bytes").arg(QReportStore::MaxBytes);
            else if (!QDir().mkpath(QFileInfo(path).path()))
                reason = QStringLiteral("the folder %1 cannot be made").arg(QFileInfo(path).path());
            else
                ok = QWholeFile::save(path, blob, &reason);
            if (!ok)
                qWarning().noquote() << QStringLiteral("The generated report is not kept: %1").arg(reason);
            lock.lock();
            if (ok && generations.value(path) != job.generation && !waiting.contains(path)) {
                QFile::remove(path);
                ok = false;
            }
            if (ok && job.relay) {
                std::lock_guard<std::mutex> posting(job.relay->mutex);
                if (job.relay->context)
                    QMetaObject::invokeMethod(job.relay->context, job.written, Qt::QueuedConnection);
            }
        }
        running = false;
        idle.notify_all();
    }
};

} // namespace

QReportStore::QReportStore(LocalSettingsInterface* settings, const QString& folder)
    : m_settings(settings)
    , m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

QReportStore::~QReportStore()
{
    if (!m_relay)
        return;
    std::lock_guard<std::mutex> lock(m_relay->mutex);
    m_relay->context = nullptr;
}

QString QReportStore::defaultFolder()
{
    const QString settings = QSettingsLocal::fileName();
    return settings.isEmpty() ? QString() : QFileInfo(settings).path() + QStringLiteral("/reports");
}

QString QReportStore::fileFor(const QString& name) const
{
    // Only a plain name of this folder: the value comes from a file the user may edit.
    if (name.isEmpty() || m_folder.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    return QDir(m_folder).filePath(name);
}

QByteArray QReportStore::legacyBlob()
{
    return m_settings ? m_settings->value(QLatin1String(LegacyKey), QVariant()).toByteArray() : QByteArray();
}

QString QReportStore::storedFile()
{
    if (!m_settings)
        return QString();
    const QString file = fileFor(m_settings->value(QLatin1String(FileKey), QString()).toString());
    return QFileInfo::exists(file) ? file : QString();
}

QByteArray QReportStore::read(const QString& file, QString* error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return QByteArray();
    }
    if (in.size() > MaxBytes) {
        if (error)
            *error = QStringLiteral("larger than %1 bytes").arg(MaxBytes);
        return QByteArray();
    }
    const QByteArray blob = in.read(MaxBytes);
    if (in.error() != QFileDevice::NoError && error)
        *error = in.errorString();
    return blob;
}

bool QReportStore::write(const QByteArray& blob, QString* reason)
{
    if (!m_settings || m_folder.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no settings folder");
        return false;
    }
    if (blob.size() > MaxBytes) {
        if (reason)
            *reason = QStringLiteral("larger than %1 bytes").arg(MaxBytes);
        return false;
    }
    QString name = m_settings->value(QLatin1String(FileKey), QString()).toString();
    if (fileFor(name).isEmpty())
        name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".report");
    if (!QDir().mkpath(m_folder)) {
        if (reason)
            *reason = QStringLiteral("the folder %1 cannot be made").arg(m_folder);
        return false;
    }
    if (!QWholeFile::save(fileFor(name), blob, reason))
        return false;
    m_settings->setValue(QLatin1String(FileKey), name);
    return true;
}

void QReportStore::writeLater(std::function<QByteArray()> make, QObject* context)
{
    if (!m_settings || m_folder.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The generated report is not kept: no settings folder");
        return;
    }
    QString name = m_settings->value(QLatin1String(FileKey), QString()).toString();
    if (fileFor(name).isEmpty())
        name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".report");
    // Named now: until the write is done the name holds the report stored before, or nothing.
    m_settings->setValue(QLatin1String(FileKey), name);
    Writes::Job job { std::move(make), 0, nullptr, nullptr };
    if (context) {
        if (!m_relay)
            m_relay = std::make_shared<Relay>();
        {
            std::lock_guard<std::mutex> lock(m_relay->mutex);
            m_relay->context = context;
        }
        job.relay = m_relay;
        LocalSettingsInterface* settings = m_settings;
        job.written = [settings] {
            if (!settings->value(QLatin1String(LegacyKey), QVariant()).toByteArray().isEmpty())
                settings->setValue(QLatin1String(LegacyKey), QByteArray());
        };
    }
    Writes& writes = Writes::instance();
    std::lock_guard<std::mutex> lock(writes.mutex);
    const QString path = fileFor(name);
    job.generation = ++writes.generations[path];
    writes.waiting.insert(path, std::move(job));
    if (writes.running)
        return;
    writes.running = true;
    std::thread([&writes] { writes.run(); }).detach();
}

bool QReportStore::waitForWrites(int msec)
{
    Writes& writes = Writes::instance();
    std::unique_lock<std::mutex> lock(writes.mutex);
    return writes.idle.wait_for(lock, std::chrono::milliseconds(msec), [&writes] { return !writes.running; });
}

void QReportStore::setWriteGate(std::function<void()> gate)
{
    Writes& writes = Writes::instance();
    std::lock_guard<std::mutex> lock(writes.mutex);
    writes.gate = std::move(gate);
}

void QReportStore::clear()
{
    if (!m_settings)
        return;
    const QString file = fileFor(m_settings->value(QLatin1String(FileKey), QString()).toString());
    if (!file.isEmpty()) {
        // A write still to come, or running now, does not bring the report back.
        Writes& writes = Writes::instance();
        std::lock_guard<std::mutex> lock(writes.mutex);
        writes.waiting.remove(file);
        ++writes.generations[file];
        QFile::remove(file);
    }
    m_settings->setValue(QLatin1String(FileKey), QString());
    m_settings->setValue(QLatin1String(LegacyKey), QByteArray());
}
