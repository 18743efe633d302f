#include "app/qmazoviatextcodec.h"

#include <mutex>

namespace {

// The bytes 0x86 to 0xA7 of the Mazovia code page; 0 keeps the byte's ISO 8859-1 meaning.
constexpr ushort FirstMapped = 0x86;
constexpr ushort PolishLetters[] = {
    0x0105, 0, 0, 0, 0, 0, 0, 0x0107, 0, 0x0104, // 0x86 to 0x8F
    0x0118, 0x0119, 0x0142, 0, 0, 0x0106, 0, 0, 0x015A, 0, // 0x90 to 0x99
    0, 0, 0x0141, 0, 0x015B, 0, // 0x9A to 0x9F
    0x0179, 0x017B, 0x00F3, 0x00D3, 0x0144, 0x0143, 0x017A, 0x017C, // 0xA0 to 0xA7
};
constexpr int MappedCount = int(sizeof(PolishLetters) / sizeof(PolishLetters[0]));
static_assert(FirstMapped + MappedCount - 1 == 0xA7, "the table ends at 0xA7");

} // namespace

QMazoviaTextCodec* QMazoviaTextCodec::registerOnce()
{
    static std::mutex lock;
    static QMazoviaTextCodec* instance = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!instance)
        instance = new QMazoviaTextCodec();
    return instance;
}

QByteArray QMazoviaTextCodec::name() const { return QByteArrayLiteral("Mazovia"); }

QList<QByteArray> QMazoviaTextCodec::aliases() const { return {}; }

int QMazoviaTextCodec::mibEnum() const { return 0; }

QChar QMazoviaTextCodec::decode(uchar byte)
{
    const int index = int(byte) - FirstMapped;
    if (index >= 0 && index < MappedCount && PolishLetters[index] != 0)
        return QChar(PolishLetters[index]);
    return QChar(ushort(byte));
}

QString QMazoviaTextCodec::convertToUnicode(const char* in, int length, ConverterState*) const
{
    if (!in || length <= 0)
        return QString();
    QString result(length, Qt::Uninitialized);
    QChar* out = result.data();
    for (int i = 0; i < length; ++i)
        out[i] = decode(uchar(in[i]));
    return result;
}

QByteArray QMazoviaTextCodec::convertFromUnicode(const QChar*, int, ConverterState*) const
{
    return QByteArray();
}
