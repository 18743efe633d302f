// The backup task fed a recorder's frames of every type it reads, in any order and of any length,
// after a login: it must never write outside its data folder, crash, or report progress beyond 0-100.

#include "ifnetworkplugin.h"
#include "qkolsbackupprotocol.h"
#include "qkolsbackuptask.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

class HeldScheduler : public IfTaskScheduler
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskScheduler, IfTaskQueue, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return queue(task); }
    bool queue(IfTask* task) override
    {
        tasks.emplace_back(task);
        return true;
    }
    bool schedule(qint64, IfTask* task) override { return queue(task); }
    void runAll()
    {
        std::vector<QIfPtr<IfTask>> now;
        now.swap(tasks);
        for (auto& t : now)
            t->run();
    }
    std::vector<QIfPtr<IfTask>> tasks;
};

class SilentSocket : public QRefCounted<IfMsgSocket>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfMsgSocket, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    quint32 id() const override { return 1; }
    int state() const override { return Connected; }
    QString errorString() const override { return QString(); }
    QString remoteAddress() const override { return QString(); }
    quint16 remotePort() const override { return 0; }
    void setObserver(IfMsgSocketObserver*, quint32) override { }
    void setSendBufferSize(int) override { }
    void setReceiveBufferSize(int) override { }
    bool send(quint32, const void*, quint32) override { return true; }
    void connectToHost(const QByteArray&, quint16) override { }
    void setReadEnabled(bool) override { }
    void setSendObserver(IfMsgSocketSendObserver*) override { }
    void disconnectFromHost() override { }
    void abort() override { }
};

class Sockets : public IfNetworkSocketFactory
{
public:
    bool create(quint32, IfMsgSocketObserver*, IfMsgSocket** out, bool) override
    {
        *out = new SilentSocket;
        (*out)->addRef();
        return true;
    }
    bool create(quint32, IfCmdSocketObserver*, IfCmdSocket**, bool) override { return false; }
};

const quint32 kinds[] = { 5, 9, 10, 11, 15, 19, 21, 22 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("data"));
    HeldScheduler scheduler;
    Sockets sockets;
    QKolsBackupTaskData task;
    task.connection.address = QStringLiteral("127.0.0.1");
    task.time1 = 0;
    task.time2 = 1;
    task.destinationPath = folder;
    bool ended = false;
    QKolsBackupTask::Environment env;
    env.nowMs = [] { return qint64(1000000); };
    env.ended = [&](QKolsBackupTask*) { ended = true; };
    QKolsBackupTask backup(&scheduler, &sockets, 0, task, env);
    backup.start();
    scheduler.runAll();
    backup.stateChanged(1, IfMsgSocket::Connected);
    const QByteArray challenge(QKolsBackupProtocol::ChallengeSize, 'c');
    backup.dataReceived(1, 19, challenge.constData(), quint32(challenge.size()));
    backup.dataReceived(1, 21, nullptr, 0);
    size_t at = 0;
    while (!ended && at + 3 <= size) {
        const quint32 kind = kinds[data[at] % 8];
        const size_t length = std::min<size_t>(size - at - 3, size_t(data[at + 1]) | (size_t(data[at + 2]) << 8));
        at += 3;
        backup.dataReceived(1, kind, length ? reinterpret_cast<const char*>(data + at) : nullptr, quint32(length));
        at += length;
        require(backup.stateData().progress >= 0 && backup.stateData().progress <= 100);
    }
    // Nothing but files lands beside the data folder, and nothing outside it.
    require(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
        == QStringList({ QStringLiteral("data") }));
    return 0;
}
