#include "auth/qpasswordscramble.h"

#include "files/qboundeduncompress.h"

#include <QtCore/QtEndian>

namespace {
// Scrambled passwords are small: the input and the declared size are both bounded, and the stream
// must inflate to exactly the declared size.
constexpr quint32 maxScrambledBytes = 65536;
constexpr int maxStoredBytes = 4 + int(maxScrambledBytes) + 1024;

// Depends only on the position, the byte count and the key entry, so both directions agree.
quint8 maskAt(int position, int count, const QByteArray& key)
{
    const quint8 entry = quint8(key.at(position % key.size()));
    return quint8(entry ^ quint8(position * 37 + count * 11 + 0x5b));
}

void applyMask(QByteArray* bytes, const QByteArray& key)
{
    const QByteArray& used = key.isEmpty() ? defaultPasswordKey() : key;
    const int count = bytes->size();
    char* data = bytes->data();
    for (int i = 0; i < count; ++i)
        data[i] = char(quint8(data[i]) ^ maskAt(i, count, used));
}
} // namespace

QByteArray defaultPasswordKey()
{
    static const QByteArray key("\x3c\xa7\x19\xe2\x5d\x84\xc1\x6f\x0b\x96", 10);
    return key;
}

QByteArray scramblePassword(const QString& password, const QByteArray& key)
{
    if (quint32(password.size()) * 2 > maxScrambledBytes)
        return QByteArray();
    QByteArray bytes(password.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < password.size(); ++i)
        qToLittleEndian<quint16>(password.at(i).unicode(), bytes.data() + 2 * i);
    applyMask(&bytes, key);
    return qCompress(bytes, 9);
}

QString unscramblePassword(const QByteArray& bytes, const QByteArray& key)
{
    if (bytes.size() < 4 || bytes.size() > maxStoredBytes)
        return QString();
    QByteArray plain;
    if (!qBoundedUncompress(bytes, maxScrambledBytes, &plain))
        return QString();
    applyMask(&plain, key);
    QString password;
    password.reserve(plain.size() / 2);
    for (int i = 0; i + 1 < plain.size(); i += 2)
        password.append(QChar(qFromLittleEndian<quint16>(plain.constData() + i)));
    return password;
}
