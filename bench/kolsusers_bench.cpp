// The recorder's account list of 1000 users through the family's binary form, next to QDataStream
// writing and reading the same fields in the same run; and the backup queue view with 1000 tasks
// taking task-state notifications (500: 50 a second for 10 s), next to a QTableWidget whose cells
// are set directly with the same texts. Both report the GUI thread's CPU time per run.

#include "kolsusers/qkolsusersmessages.h"
#include "qbinio.h"

#include "fakehux.h"
#include "qkolsbackupconfigurationview.h"
#include "qkolsbackuptexts.h"

#include <QtCore/QDataStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QTableWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kUsers = 1000;
constexpr int kTasks = 1000;
constexpr int kNotifications = 50 * 10;

const QList<QKolsUser>& users()
{
    static const QList<QKolsUser> list = [] {
        QList<QKolsUser> l;
        for (int i = 0; i < kUsers; ++i) {
            QKolsUser u;
            u.login = QStringLiteral("operator%1").arg(i);
            u.password = QStringLiteral("pw%1").arg(i * 7);
            u.admin = i % 10 == 0;
            u.liveCamMask = u.archCamMask = i;
            u.domeMask = -1;
            u.specialRightsMask = 0x3ffffff;
            u.timeAccess.fill(i);
            u.connectionLimit = 3600;
            u.ipAddressList = QStringList { QStringLiteral("10.0.%1.1").arg(i % 250) };
            u.checkPresence = { 30, 2, 10, i % 2 == 0 };
            l << u;
        }
        return l;
    }();
    return list;
}

void writeStream(QDataStream& out, const QKolsUser& u)
{
    out << u.login << u.password << u.admin << u.autoLog << u.liveCamMask << u.archCamMask << u.liveSoundMask
        << u.archSoundMask << u.outputMask << u.inputMask << u.domeMask << u.specialRightsMask;
    for (qint32 w : u.timeAccess)
        out << w;
    out << u.connectionLimit << u.archiveLimit << u.ipCheck << u.ipAddressList << u.checkPresence.alert
        << u.checkPresence.plus << u.checkPresence.timeBetween << u.checkPresence.logout;
}

void readStream(QDataStream& in, QKolsUser& u)
{
    in >> u.login >> u.password >> u.admin >> u.autoLog >> u.liveCamMask >> u.archCamMask >> u.liveSoundMask
        >> u.archSoundMask >> u.outputMask >> u.inputMask >> u.domeMask >> u.specialRightsMask;
    for (qint32& w : u.timeAccess)
        in >> w;
    in >> u.connectionLimit >> u.archiveLimit >> u.ipCheck >> u.ipAddressList >> u.checkPresence.alert
        >> u.checkPresence.plus >> u.checkPresence.timeBetween >> u.checkPresence.logout;
}

void BM_UsersFamilyBinary(benchmark::State& state)
{
    QKolsSetUsersReq req;
    req.users = users();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = QBinIoWriter::toBytes(req);
        QKolsSetUsersReq back;
        QBinIoReader reader(out);
        benchmark::DoNotOptimize(qBinRead(reader, back));
        bytes += out.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_UsersFamilyBinary)->Unit(benchmark::kMillisecond);

void BM_UsersQDataStream(benchmark::State& state)
{
    const QList<QKolsUser>& list = users();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray out;
        {
            QDataStream stream(&out, QIODevice::WriteOnly);
            stream.setByteOrder(QDataStream::LittleEndian);
            stream << qint32(list.size());
            for (const QKolsUser& u : list)
                writeStream(stream, u);
        }
        QDataStream in(out);
        in.setByteOrder(QDataStream::LittleEndian);
        qint32 count = 0;
        in >> count;
        QList<QKolsUser> back;
        for (qint32 i = 0; i < count; ++i) {
            QKolsUser u;
            readStream(in, u);
            back << u;
        }
        benchmark::DoNotOptimize(back.size());
        bytes += out.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_UsersQDataStream)->Unit(benchmark::kMillisecond);

QKolsBackupTaskStateData taskState(int i, int round)
{
    QKolsBackupTaskStateData s;
    s.data.taskId = QStringLiteral("task%1").arg(i);
    s.data.taskName = QStringLiteral("Backup %1").arg(i);
    s.data.serverId = QStringLiteral("kols.%1").arg(i % 8);
    s.data.destinationPath = QStringLiteral("/backup/%1").arg(i);
    s.data.channels = { 0, 1, 5000 };
    s.size = qint64(round) * 1048576 * 3;
    s.files = round;
    s.progress = round % 101;
    s.startTime = 1700000000000;
    s.state = round % 2;
    s.message = QStringLiteral("part %1").arg(round);
    return s;
}

// A GUI root with nothing: the view takes only what it is handed.
FakeHux& root()
{
    static FakeHux hux;
    return hux;
}

void BM_QueueViewNotifications(benchmark::State& state)
{
    QKolsBackupConfigurationView view(&root(), QStringLiteral("KolsBackupConfig"), nullptr, nullptr, {});
    QList<QKolsBackupTaskStateData> all;
    for (int i = 0; i < kTasks; ++i)
        all << taskState(i, 0);
    view.showTasks(all);
    int round = 1;
    for (auto _ : state) {
        for (int n = 0; n < kNotifications; ++n)
            view.applyTaskState(taskState((n * 37) % kTasks, round + n));
        round += kNotifications;
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_QueueViewNotifications)->Unit(benchmark::kMillisecond);

// The anchor: a table of the same rows whose cells are set directly with the same texts.
void BM_PlainTableSameTexts(benchmark::State& state)
{
    QTableWidget table(kTasks, QKolsBackupConfigurationView::ColumnCount);
    for (int r = 0; r < kTasks; ++r) {
        for (int c = 0; c < QKolsBackupConfigurationView::ColumnCount; ++c)
            table.setItem(r, c, new QTableWidgetItem());
        table.item(r, 0)->setText(QStringLiteral("task%1").arg(r));
        auto* bar = new QProgressBar();
        bar->setRange(0, 100);
        table.setCellWidget(r, QKolsBackupConfigurationView::ProgressColumn, bar);
    }
    const QDateTime now = QDateTime::currentDateTime();
    int round = 1;
    for (auto _ : state) {
        for (int n = 0; n < kNotifications; ++n) {
            const QKolsBackupTaskStateData s = taskState((n * 37) % kTasks, round + n);
            int row = -1;
            for (int r = 0; r < kTasks && row < 0; ++r)
                if (table.item(r, 0)->text() == s.data.taskId)
                    row = r;
            table.item(row, 4)->setText(QKolsBackupTexts::sizeText(s.size));
            table.item(row, 5)->setText(QString::number(s.files));
            table.item(row, 10)->setText(s.message);
            table.item(row, 9)->setText(QKolsBackupTexts::stateText(s.state));
            table.item(row, 7)->setText(QKolsBackupTexts::timeText(s.startTime, now));
            table.item(row, 8)->setText(QKolsBackupTexts::timeText(s.finnishTime, now));
            qobject_cast<QProgressBar*>(table.cellWidget(row, 6))->setValue(int(s.progress));
        }
        round += kNotifications;
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_PlainTableSameTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
