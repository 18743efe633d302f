#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

#include <functional>

// A file that is written whole or not at all: the bytes go into an unnamed file in the target's
// folder (a named temporary where the file system has no unnamed ones), are flushed to the disk,
// and take the target's name only at commit. Until then, and after any failure, the old file stays
// as it was and nothing of the new one is left; a process killed while writing leaves nothing
// either. Failures keep the system's reason ("No space left on device"). The file takes the old
// file's permissions, or the usual ones of a new file.
//
// A QIODevice, so that stream writers (CSV, PDF, images) write into it; writes are kept in a
// buffer of BufferSize bytes and written out when it is full. One thread at a time.
class QWholeFile : public QIODevice
{
public:
    static constexpr qint64 BufferSize = 64 * 1024;

    explicit QWholeFile(const QString& fileName);
    // Without a commit nothing of the new file is left.
    ~QWholeFile() override;
    QWholeFile(const QWholeFile&) = delete;
    QWholeFile& operator=(const QWholeFile&) = delete;

    QString fileName() const { return m_fileName; }

    // Opens for writing (mode must hold WriteOnly). A target that is there and is no regular file
    // (a folder, a device, a pipe) is refused.
    bool open(OpenMode mode) override;
    // Writes the rest out, flushes it to the disk and puts the file in its place; false when it
    // could not be opened, written or renamed, with reason() to tell why. The device is closed.
    bool commit();
    // Drops what was written: the old file stays. close() does the same.
    void cancel();
    void close() override;

    // The system's text of the first failure; empty while none.
    QString reason() const { return m_reason; }

    // Random access as far as pos() goes (the PDF writer counts its offsets by it); only the current
    // position may be sought, since the bytes go out in order.
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;

    // The data as one whole file; false with the reason when it cannot be.
    static bool save(const QString& fileName, const QByteArray& data, QString* reason = nullptr);
    // For a library that writes a file by its name: write writes the name it is given, a name of
    // the unnamed file (or of the named temporary), which takes the target's name only when write
    // said it succeeded and the file is on the disk; otherwise nothing of it is left and the old
    // file stays, also after a kill. The reason is the system's where the failure left one in errno.
    static bool saveByName(
        const QString& fileName, const std::function<bool(const QByteArray& temporary)>& write, QString* reason = nullptr);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushBuffer();
    bool writeOut(const char* data, qint64 size);
    void fail(int error);
    void failWith(const QString& reason);
    void release();

    QString m_fileName;
    QByteArray m_buffer;
    QString m_reason;
    // The named temporary, where the folder's file system has no unnamed files.
    QByteArray m_temporary;
    int m_fd = -1;
    int m_mode = 0;
};
