#pragma once

#include "pos/qposmessages.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

// The local images folder of the receipt pictures: one folder per category, one "<name>.jpg" per
// picture. Names and categories come from a server, so they become part of a path only when they
// are plain file names, and files are removed only from category folders.
namespace PosImageFiles {

// The two categories every workstation offers.
QStringList standardCategories();

// Not empty, at most 200 bytes in UTF-8, no "/", "\", "..", leading dot or control character.
bool isPlainName(const QString& name);

// "<folder>/<subdir>/<name>.jpg"; empty unless name and subdir are plain names.
QString filePath(const QString& folder, const QString& name, const QString& subdir);

// The listed entries whose name and category are plain names, in order; each other one is logged
// as a warning and left out.
QList<QPosImageInfo> usableEntries(const QList<QPosImageInfo>& images);

// Deletes every "*.jpg" file of the standard and the listed category folders whose name (without
// ".jpg") is not among the listed names; returns the deleted paths. Nothing else is touched.
QStringList removeStale(const QString& folder, const QList<QPosImageInfo>& usable);

// Reads a picture from a peer's bytes without decoding anything larger than maxSize (checked from
// its header first); a null image with a warning otherwise. format receives the detected format.
QImage readPicture(const QByteArray& bytes, const QSize& maxSize, QByteArray* format = nullptr);

// Stores a downloaded picture at path: JPEG bytes that decode are written as received (so the
// listed size keeps matching), another picture is decoded and saved as JPEG. False, with nothing
// written, for bytes that are no picture or too large.
bool storePicture(const QString& path, const QByteArray& bytes, const QSize& maxSize);

// The picture scaled to fit inside bounds, keeping its aspect ratio (fast transformation); also
// enlarged until it touches the bounds.
QImage fitted(const QImage& picture, const QSize& bounds);

} // namespace PosImageFiles
