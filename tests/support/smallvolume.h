#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs mounted on a folder of its own, for a disk that fills up or has no inode left
// (the options as mount(8) takes them: "size=64k", "nr_inodes=4"); unmounted when the object goes.
// Mounting needs root, as ./test.sh and CI run the tests: where it cannot mount, mounted() is false
// and the test fails, since a full disk left unchecked proves nothing.
class SmallVolume
{
public:
    SmallVolume(const QString& folder, const QByteArray& options)
        : m_path(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::geteuid() == 0
            && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                   options.constData())
                == 0;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }

    // Takes the room that is left with one file (named name), so that the next write fails with
    // ENOSPC; the file's size.
    qint64 fill(const QString& name = QStringLiteral(".filler"))
    {
        QFile filler(filePath(name));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return -1;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) { }
        // The last block may have gone in part: bytes, not blocks, end the fill.
        while (filler.write(block.left(1)) == 1) { }
        return filler.size();
    }

    // Mounts the volume again read-only: a folder no one may write to, root included.
    bool makeReadOnly()
    {
        return m_mounted
            && ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // And writable again.
    bool makeWritable()
    {
        return m_mounted && ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT, nullptr) == 0;
    }

private:
    QString m_path;
    bool m_mounted = false;
};

// One step of every CSV export's test: the export, run by exportTo onto a full disk over an old
// file, answers the text of the box it showed. The box names the file and gives the reason; the
// old file is as it was and nothing else is left. A volume that cannot be mounted fails the step.
inline void expectFullDiskExportFails(
    const QString& folder, const QString& name, const std::function<QString(const QString& path)>& exportTo)
{
    SmallVolume volume(folder, "size=64k");
    if (!volume.mounted()) {
        ADD_FAILURE() << "no small volume could be mounted on " << folder.toStdString() << " (the tests run as root)";
        return;
    }
    const QString path = volume.filePath(name);
    {
        QFile old(path);
        EXPECT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    EXPECT_GT(volume.fill(), 0);
    const QString box = exportTo(path);
    EXPECT_EQ(box.toStdString(),
        ("Unable to write file: " + path + "!\n" + QString::fromLocal8Bit(strerror(ENOSPC))).toStdString());
    QFile old(path);
    EXPECT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    QStringList left = QDir(volume.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, QStringList({ QStringLiteral(".filler"), name }));
}
