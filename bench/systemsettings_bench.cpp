// The central settings store's two bulk steps next to the standard tools, in the same run:
//  1. the data-file comparison of a download or upload: 2 000 files of 25 KiB (50 MB), listed by the
//     engine settings manager with their CRC-16 (no checksum stored yet, as after a copy behind the
//     engine's back) and compared against a remote list, next to `cksum` over the same files;
//  2. the export of 200 settings files (10 MB) in qCompress form, next to `gzip -6` of the same files.
// Targets: comparison <= 1.5 x cksum, export <= 1.3 x gzip. Each figure is the median of 5 rounds.
//
//   systemsettings_bench [rounds, default 5]

#include "benchutil.h"

#include "app/qcoresettingsmanager.h"
#include "qsystemsettingstransfer.h"
#include "systemsettings/qsystemsettingsmessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double toolSeconds(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    tool.start(program, arguments);
    tool.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    QRandomGenerator random(42);

    // 1. Comparison of 2 000 data files.
    const QString source = dir.filePath("data");
    QDir().mkpath(source);
    QList<QDataFileInfo> remote;
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(25 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        const QString name = QStringLiteral("file_%1.bin").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(source + "/" + name);
        file.open(QFile::WriteOnly);
        file.write(bytes);
        remote.append(systemSettingsFileInfo(name, bytes));
    }
    std::vector<double> ours, cksum;
    for (int round = 0; round < rounds; ++round) {
        // A new settings root whose data folder holds hard links to the files: no stored checksums.
        const QString root = dir.filePath(QStringLiteral("root%1").arg(round));
        const QString data = root + "/globalData/site";
        QDir().mkpath(data);
        for (const QString& name : filesIn(source))
            ::link(QFile::encodeName(source + "/" + name).constData(), QFile::encodeName(data + "/" + name).constData());
        QCoreSettingsManager core;
        core.setRoot(root);
        core.connect(QStringLiteral("site"));
        QElapsedTimer timer;
        timer.start();
        const QList<QDataFileInfo> local = QSystemSettingsTransfer::localDataFiles(&core);
        QHash<QString, int> byName;
        for (int i = 0; i < local.size(); ++i)
            byName.insert(local[i].name, i);
        int same = 0;
        for (const QDataFileInfo& file : remote) {
            const auto it = byName.constFind(file.name);
            same += it != byName.constEnd() && QSystemSettingsTransfer::sameFile(local[it.value()], file) ? 1 : 0;
        }
        ours.push_back(timer.nsecsElapsed() / 1e9);
        core.disconnect();
        if (same != remote.size())
            std::fprintf(stderr, "only %d of %d files compared equal\n", same, int(remote.size()));
        cksum.push_back(toolSeconds("cksum", filesIn(source), source));
    }

    // 2. Export of 200 settings files.
    const QString settingsRoot = dir.filePath("settings");
    const QString groups = settingsRoot + "/core/global/site";
    QDir().mkpath(groups);
    const char* const words[] = { "camera", "layout", "alarm", "north", "gate", "stream", "true", "false", "25" };
    for (int i = 0; i < 200; ++i) {
        QByteArray text = QStringLiteral("[Group%1]\n").arg(i).toLatin1();
        int line = 0;
        while (text.size() < 50 * 1024) {
            text += "key" + QByteArray::number(line++) + "=";
            for (int w = 0; w < 6; ++w)
                text += QByteArray(words[random.bounded(9)]) + (w < 5 ? " " : "\n");
        }
        QFile file(groups + QStringLiteral("/Group%1.ini").arg(i));
        file.open(QFile::WriteOnly);
        file.write(text);
    }
    std::vector<double> exported, gzip;
    QCoreSettingsManager core;
    core.setRoot(settingsRoot);
    core.connect(QStringLiteral("site"));
    for (int round = 0; round < rounds; ++round) {
        QList<QGlobalGroupFile> files;
        QElapsedTimer timer;
        timer.start();
        core.exportGlobalGroups(&files);
        exported.push_back(timer.nsecsElapsed() / 1e9);
        if (files.size() != 200)
            std::fprintf(stderr, "exported %d files\n", int(files.size()));
        gzip.push_back(toolSeconds("sh", { "-c", "for f in *.ini; do gzip -6 -c \"$f\"; done" }, groups));
    }
    core.disconnect();

    const double c = median(ours), k = median(cksum), e = median(exported), g = median(gzip);
    std::printf("data-file comparison, 2000 files / 50 MB: %.3f s; cksum %.3f s; ratio %.2f (target <= 1.5)\n", c, k,
        k > 0 ? c / k : 0);
    std::printf("settings export, 200 files / 10 MB, qCompress: %.3f s; gzip -6 %.3f s; ratio %.2f (target <= 1.3)\n",
        e, g, g > 0 ? e / g : 0);
    return 0;
}
