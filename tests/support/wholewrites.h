#pragma once

#include "smallvolume.h"
#include "testtime.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A writer of the program under test: writes the file at path as the user or the program asks, and
// answers what it said (its box, its closing text or its log line), empty when it said nothing.
using WholeWriter = std::function<QString(const QString& path)>;

namespace wholewrites {

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

inline void putOld(const QString& path)
{
    QFile old(path);
    EXPECT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
}

} // namespace wholewrites

// Every way a write is cut, over an old file, each on a small tmpfs of its own under root; after
// each the folder is read back: the old file is whole and nothing else of the writer is left, and
// the writer said the system's reason.
// - a full disk (filled): strerror(ENOSPC);
// - a read-only folder (the volume mounted again read-only): strerror(EROFS);
// - a kill in the middle: the writer runs in a child process whose file size limit ends it with
//   SIGXFSZ once it has written killAfter bytes (the writer must write more than that);
// - and once uncut: the file is there, new, and check (when given) reads it back.
// A writer that names its cut file as partial lists it in partialLeft, the names the kill may leave;
// one that never replaces a file writes its new one beside the old, as writtenAs.
struct WholeWriteCheck
{
    QString root;
    QString name;
    QString writtenAs;
    WholeWriter write;
    // Run before each write (in the killed child before its size limit): what the writer gathers
    // into files of its own (a spool of rows) before it writes the target.
    std::function<void()> prepare;
    std::function<void(const QString& path)> check;
    qint64 killAfter = 16 * 1024;
    QStringList partialLeft;
};

inline void expectWrittenWholeOrNotAtAll(const WholeWriteCheck& c)
{
    using namespace wholewrites;
    const QByteArray old("old");
    int n = 0;
    const auto volume = [&](SmallVolume& v) {
        if (!v.mounted())
            ADD_FAILURE() << "no small volume could be mounted on " << v.path().toStdString() << " (the tests run as root)";
        return v.mounted();
    };
    {
        SCOPED_TRACE("a full disk");
        SmallVolume v(QDir(c.root).filePath(QStringLiteral("full%1").arg(n++)), "size=64k");
        if (volume(v)) {
            const QString path = v.filePath(c.name);
            putOld(path);
            if (c.prepare)
                c.prepare();
            EXPECT_GT(v.fill(), 0);
            const QString said = c.write(path);
            EXPECT_TRUE(said.contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << said.toStdString();
            EXPECT_EQ(readAll(path), old);
            EXPECT_EQ(entries(v.path()), (QStringList { QStringLiteral(".filler"), c.name }));
        }
    }
    {
        SCOPED_TRACE("a read-only folder");
        SmallVolume v(QDir(c.root).filePath(QStringLiteral("readonly%1").arg(n++)), "size=1m");
        if (volume(v)) {
            const QString path = v.filePath(c.name);
            putOld(path);
            EXPECT_TRUE(v.makeReadOnly());
            if (c.prepare)
                c.prepare();
            const QString said = c.write(path);
            EXPECT_TRUE(said.contains(QString::fromLocal8Bit(strerror(EROFS)))) << said.toStdString();
            EXPECT_EQ(readAll(path), old);
            EXPECT_EQ(entries(v.path()), QStringList { c.name });
        }
    }
    {
        SCOPED_TRACE("a kill in the middle");
        SmallVolume v(QDir(c.root).filePath(QStringLiteral("killed%1").arg(n++)), "size=16m");
        if (volume(v)) {
            const QString path = v.filePath(c.name);
            putOld(path);
            const pid_t child = ::fork();
            if (child == 0) {
                // A writer that hangs ends too, so that the wait below is bounded.
                ::alarm(unsigned(hux_test::scaledMsec(120000) / 1000));
                rlimit none { 0, 0 };
                ::setrlimit(RLIMIT_CORE, &none);
                if (c.prepare)
                    c.prepare();
                std::signal(SIGXFSZ, SIG_DFL);
                rlimit size { rlim_t(c.killAfter), rlim_t(c.killAfter) };
                ::setrlimit(RLIMIT_FSIZE, &size);
                c.write(path);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_GT(child, 0);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
                << "the writer was not cut in the middle (status " << status << ")";
            EXPECT_EQ(readAll(path), old);
            QStringList left = entries(v.path());
            for (const QString& partial : c.partialLeft)
                left.removeAll(partial);
            EXPECT_EQ(left, QStringList { c.name });
        }
    }
    {
        SCOPED_TRACE("uncut");
        SmallVolume v(QDir(c.root).filePath(QStringLiteral("whole%1").arg(n++)), "size=16m");
        if (volume(v)) {
            const QString path = v.filePath(c.name);
            putOld(path);
            if (c.prepare)
                c.prepare();
            const QString said = c.write(path);
            const QString written = c.writtenAs.isEmpty() ? c.name : c.writtenAs;
            QStringList expected { c.name, written };
            expected.removeDuplicates();
            expected.sort();
            EXPECT_EQ(entries(v.path()), expected) << said.toStdString();
            EXPECT_NE(readAll(v.filePath(written)), old) << said.toStdString();
            if (written != c.name)
                EXPECT_EQ(readAll(path), old);
            if (c.check)
                c.check(v.filePath(written));
        }
    }
}
