#pragma once

#include "interfaces/ifarchivestorage.h"
#include "qarchivechannelwriter.h"
#include "qarchiveclock.h"
#include "tasks/qcoretask.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>
#include <mutex>

class IfApp;
class IfArchiveAddChannel;
class IfArchiveAddPath;
class IfArchiveCancelOperation;
class IfArchiveCheck;
class IfArchiveDelChannel;
class IfArchiveDelPath;
class IfArchiveGetChannel;
class IfArchiveGetChannelList;
class IfArchiveGetConfig;
class IfArchiveGetStatus;
class IfArchiveOpen;
class IfArchiveSetPathSize;
class IfCmdBase;
class IfSettings;
class IfTaskScheduler;
class QArchiveLocalMap;
class QArchiveLocalStream;
class QObjectProxyObserver;

// What the status object reads from the main thread while the archive thread works. Each call holds
// the mutex for its whole duration, storage reads included.
class QArchiveStorageState
{
public:
    explicit QArchiveStorageState(IfArchiveStorage* storage);

    // The storage is forgotten before it goes.
    void clearStorage();
    void setBusy(bool on);
    bool isBusy() const;
    void setCancelRequested(bool on);
    bool isCancelRequested() const;
    // A notice (a step of an operation, "Archive open") says nothing of the recording; an
    // operation's result or error does.
    void setMessage(const QString& text, bool notice = false);
    QString message() const;
    // The channels the archive's own check finds not recorded, and why; empty while all record.
    void setChannelProblem(const QString& text);
    QString channelProblem() const;

    QString path() const;
    bool isOpen() const;
    bool isReadOnly() const;
    bool isRecOk() const;
    QString recordProblem() const;
    QString indexProblem() const;
    qint64 time1() const;
    qint64 time2() const;
    qint64 archiveSize() const;
    qint64 freeBytes() const;
    int freePercent() const;

private:
    IfArchiveStorage* m_storage;
    mutable std::recursive_mutex m_mutex;
    QString m_message;
    bool m_notice = false;
    QString m_channelProblem;
    bool m_cancelRequested = false;
    bool m_busy = false;
};

// Busy for the whole of an operation, whatever way it ends.
class QArchiveBusyScope
{
public:
    explicit QArchiveBusyScope(QArchiveStorageState* state)
        : m_state(state)
    {
        m_state->setBusy(true);
    }
    ~QArchiveBusyScope() { m_state->setBusy(false); }
    QArchiveBusyScope(const QArchiveBusyScope&) = delete;
    QArchiveBusyScope& operator=(const QArchiveBusyScope&) = delete;

private:
    QArchiveStorageState* m_state;
};

// Rewrites any channel object name to its local-archive form (archive flag set, archive index 0).
QString archiveChannelId(const QString& id);

// Serves the local archive of the current connection on the archive thread: the storage object for
// administration and channels, and the status object (on the main thread) for status and cancel.
class QArchiveStorageController : public IfArchiveStorageObserver
{
public:
    // Failed opens are tried again after this.
    static constexpr qint64 RetryMs = 20000;
    // How often the open archive's recording is looked at, so that a stop is logged as it happens.
    static constexpr qint64 WatchMs = 5000;
    // The longest data path the system takes (PATH_MAX less the terminator).
    static constexpr int MaxPathBytes = 4095;
    // How often each channel's newest written picture is looked at.
    static constexpr qint64 RecordCheckMs = 1000;
    // A channel asked to record whose camera sends pictures is not recorded once its newest written
    // picture is older than this and its pre-alarm seconds.
    static constexpr qint64 RecordBoundMs = 4000;

    QArchiveStorageController(IfApp* app, IfTaskScheduler* queue, IfArchiveStorageFactory* factory,
        const QString& device, const QString& storageObject, const QString& statusObject, int player);
    ~QArchiveStorageController() override;
    QArchiveStorageController(const QArchiveStorageController&) = delete;
    QArchiveStorageController& operator=(const QArchiveStorageController&) = delete;

    bool progress(const QString& text) override;
    void error(const QString& text) override;
    virtual void start();

    IfArchiveStorage* storage() const { return m_storage; }
    QString path() const { return m_path; }
    const QArchiveStorageState& state() const { return m_state; }
    bool hasRetry() const { return m_retry.task() != nullptr; }
    // The clock of the writers and of the record check; set before start.
    void setClock(const QArchiveClock& clock) { m_clock = clock; }
    // The folder of the storage library's settings file kols.ini: the program's, where the library
    // reads it.
    void setLibraryFolder(const QString& folder) { m_libraryFolder = folder; }
    // The size in MB of the media files the builder makes for a path, from the library's settings.
    qint64 mediaFileMb() const;

    // The channel table.
    QStringList channelIds() const;
    QArchiveChannelWriter* channelWriter(const QString& id) const;
    QArchiveLocalStream* channelStream(const QString& id) const;

    // Handlers of the storage object (archive thread).
    void open(int, IfArchiveOpen* cmd);
    void check(int, IfArchiveCheck* cmd);
    void getConfig(int, IfArchiveGetConfig* cmd);
    void addPath(int, IfArchiveAddPath* cmd);
    void delPath(int, IfArchiveDelPath* cmd);
    void setPathSize(int, IfArchiveSetPathSize* cmd);
    void addChannel(int, IfArchiveAddChannel* cmd);
    void delChannel(int, IfArchiveDelChannel* cmd);
    void getChannel(int, IfArchiveGetChannel* cmd);
    void getChannels(int, IfArchiveGetChannelList* cmd);
    // Handlers of the status object (main thread).
    void cancelOperation(int, IfArchiveCancelOperation* cmd);
    void getStatus(int, IfArchiveGetStatus* cmd);
    // The storage object, which serves one operation at a time, says where a cancel goes.
    void refuseCancel(int, IfArchiveCancelOperation* cmd);

protected:
    // A channel's writer, with the channel's record requests.
    virtual std::unique_ptr<QArchiveChannelWriter> makeWriter(const QString& id, int stream, int mode,
        bool disconnect, qint64 queueSize, bool keyOnly, std::shared_ptr<QArchiveRecordRequests> requests);

private:
    struct Channel
    {
        std::unique_ptr<QArchiveChannelWriter> writer;
        std::unique_ptr<QArchiveLocalStream> stream;
        std::unique_ptr<QArchiveLocalMap> map;
        std::shared_ptr<QArchiveRecordRequests> requests;
        // The record check: since when it is asked to record, and why it is not recorded.
        qint64 wantedSince = 0;
        QString problem;
    };
    enum class PathChange { Add, Delete, Resize };

    bool openStorage();
    void retryOpen();
    // Each channel asked to record whose camera sends pictures has written one within its bound;
    // a change either way is logged once, and the state holds the channels not recorded.
    void checkRecording();
    QString channelProblem(const QString& id, Channel* channel, qint64 now);
    // Logs a stop of the recording (a warning, with its reason) and its end.
    void watchRecording();
    void scheduleWatch();
    void closeStorage();
    // Whether the file took it.
    bool setPath(const QString& path);
    // False with why when the change was refused or failed.
    bool changePath(PathChange change, const QString& path, qint64 sizeMb, QString* reason);
    // What the builder would refuse, said before the archive closes; empty when the change may run.
    QString pathProblem(PathChange change, const QString& path, qint64 sizeMb);
    // The path has that size already, and its files add up to it.
    bool sizeUnchanged(const QString& path, qint64 sizeMb);
    void finishPathChange(IfCmdBase* cmd, PathChange change, const QString& path, qint64 sizeMb);
    // Completes the command as failed with its reason, also in the log.
    void refuse(IfCmdBase* cmd, const QString& reason);
    void info(const QString& text);
    void warning(const QString& text);

    bool createChannel(
        const QString& id, int stream, int mode, bool disconnect, qint64 queueSize, bool keyOnly);
    bool updateChannel(
        const QString& id, int stream, int mode, bool disconnect, qint64 queueSize, bool keyOnly);
    bool removeChannel(const QString& id);
    void storeDeviceName(const QString& id);
    QString channelTitle(const QString& id) const;
    void setChannelArchived(const QString& id, bool on);
    // A channel of this device that is no longer recorded but whose recordings the archive holds.
    bool keepsRecordings(const QString& id) const;
    // The archive bits of such channels stay set, and go when their last recording has.
    void markKeptChannels();
    // Whether the file took them.
    bool saveChannels();
    bool loadChannels();
    void clearChannels();
    void notifyChannelListChanged();

    IfApp* const m_app;
    const int m_player;
    QString m_path;
    IfTaskScheduler* const m_queue;
    const QString m_device;
    const QString m_storageObject;
    const QString m_statusObject;
    QIfPtr<IfSettings> m_settings;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    std::unique_ptr<QObjectProxyObserver> m_proxyStatus;
    IfArchiveStorage* m_storage = nullptr;
    IfArchiveStorageBuilder* m_builder = nullptr;
    QCoreTask m_retry;
    QCoreTask m_watch;
    QCoreTask m_check;
    QArchiveClock m_clock = QArchiveClock::steady();
    QString m_libraryFolder;
    QString m_recordProblem;
    QString m_indexProblem;
    QArchiveStorageState m_state;
    std::map<QString, Channel> m_channels;
    // The storage's or builder's last error text, the reason of the command that failed.
    QString m_lastError;
};
