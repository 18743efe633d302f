#include "qserialpercent.h"

namespace {

// Kept unencoded besides Qt's own letters, digits and "-._~": 28 ASCII characters and the 18
// Polish letters of Windows-1250.
const QByteArray& unencoded()
{
    static const QByteArray set = QByteArray(" !\"#$&'()*+,/:;<=>?@[\\]^`{|}")
        + QByteArray("\xD3\xF3\xA5\xB9\xCA\xEA\x8C\x9C\xC6\xE6\xA3\xB3\xD1\xF1\xAF\xBF\x8F\x9F");
    return set;
}

} // namespace

namespace QSerialPercent {

QString encodeBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(unencoded(), QByteArray(), '%'));
}

QByteArray decodeBytes(const QString& text) { return QByteArray::fromPercentEncoding(text.toLatin1(), '%'); }

QString encodeText(const QString& text)
{
    return QString::fromUtf8(text.toUtf8().toPercentEncoding(unencoded(), QByteArray(), '%'));
}

QString decodeText(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8(), '%'));
}

} // namespace QSerialPercent
