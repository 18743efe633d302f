#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <mutex>

class QImageReader;

// Plate images and snapshots as files in one folder, optionally reduced to a maximum size as JPEG.
// Every operation is serialised, so the snapshot store may call it from several threads.
class QImagesManager
{
public:
    // The folder starts as the current directory.
    QImagesManager();
    virtual ~QImagesManager();
    QImagesManager(const QImagesManager&) = delete;
    QImagesManager& operator=(const QImagesManager&) = delete;

    // Creates the folder with its missing parents when it does not exist.
    virtual void setFolder(const QString& path);
    QString folder() const;

    // With a maximum width or height (non-zero) the bytes are decoded, reduced to fit when larger
    // and stored as JPEG; without one they are stored as they are. Names are plain file names.
    bool save(const QString& name, const QByteArray& bytes, int maxWidth = 0, int maxHeight = 0);
    // Pictures to be reduced are decoded only up to this size (default 8192 x 8192): a larger one, or
    // one whose size cannot be read from its header, is refused with a warning.
    void setMaxPictureSize(const QSize& size);
    QSize maxPictureSize() const;
    static constexpr int DefaultMaxPictureSide = 8192;
    // The size a picture takes once decoded, from its header: the reader's size, except that a GIF
    // decodes to its logical screen, which the reader does not report and which may be far larger.
    // Invalid when the header cannot be read. Bounds are checked against this before decoding.
    static QSize declaredSize(QImageReader& reader);
    // The picture in `bytes` when its declared size is within `bound` (and so is what comes out);
    // null otherwise or when it cannot be decoded. With a format, only that format is decoded.
    static QImage decodeBounded(const QByteArray& bytes, const QSize& bound, const char* format = nullptr);

    // The whole file; false when it cannot be read or is empty.
    bool load(const QString& name, QByteArray* bytes);

    // A file name without any folder part: no "/", "\", ".." or NUL, not empty and not ".".
    static bool isPlainName(const QString& name);

private:
    bool checkedPath(const QString& name, QString* path) const;

    // std:: rather than Qt's mutex so that thread checkers see the locking.
    mutable std::recursive_mutex m_mutex;
    QDir m_imgDir;
    QSize m_maxPicture { DefaultMaxPictureSide, DefaultMaxPictureSide };
};
