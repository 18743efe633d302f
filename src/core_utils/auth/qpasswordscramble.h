#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Passwords of cameras and servers kept in settings files are stored scrambled: the UTF-16 units
// (low byte first), each byte XORed with a mask taken from its position, the byte count and an entry
// of a key, then compressed with qCompress at level 9. This hides a password from a casual look at
// the file; it is not encryption, and anyone holding the key can read it back.
//
// The key is a setting of the installation. Every installation that reads another's settings files
// must use the same key; an empty key means the default one, which all installations share unless
// configured otherwise.
QByteArray defaultPasswordKey();

// Empty for a password longer than 32768 UTF-16 units, which nothing reads back.
QByteArray scramblePassword(const QString& password, const QByteArray& key = QByteArray());
// Empty for bytes that are not a scrambled password (not compressed, or a declared size beyond any
// password). A trailing odd byte is ignored.
QString unscramblePassword(const QByteArray& bytes, const QByteArray& key = QByteArray());
