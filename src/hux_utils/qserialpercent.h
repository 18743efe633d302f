#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Serial data typed as text: "%" and two hexadecimal digits stand for one byte. Letters, digits,
// "-._~", the printable ASCII punctuation except "%", and the eighteen Polish letters of
// Windows-1250 stay themselves; every other byte is encoded with upper-case digits. 8-bit text is
// Latin-1, so each byte 0x80-0xFF is one character and goes back unchanged whatever the locale.
namespace QSerialPercent {

// The bytes as text: encoded, then read as Latin-1.
QString encodeBytes(const QByteArray& bytes);
// Text back to bytes: each character as its Latin-1 byte, then "%XX" (either case) decoded; a
// "%" without two hexadecimal digits after it stays as it is. Characters beyond U+00FF, which no
// byte stands for, become "?".
QByteArray decodeBytes(const QString& text);

// A pattern travels as UTF-8 text: its UTF-8 bytes are encoded and the result read as UTF-8.
QString encodeText(const QString& text);
QString decodeText(const QString& text);

} // namespace QSerialPercent
