#pragma once

// The shared harness of the message-record fuzz targets: the first input byte picks the encoding
// (its value modulo 3) and the record (the rest of it); the other bytes are the input. Whatever a
// reader accepts must write a form that reads back to the same record; any mismatch aborts.

#include "qassert.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qjsontextwriter.h"
#include "qrecordcodec.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace RecordFuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T> void binary(const QByteArray& input)
{
    T record;
    QBinIoReader reader(input);
    if (!reader.read(record))
        return;
    const QByteArray bytes = QBinIoWriter::toBytes(record);
    check(bytes.size() == binSize(record));
    T again;
    QBinIoReader back(bytes);
    check(back.read(again) && back.atEnd());
    check(QBinIoWriter::toBytes(again) == bytes);
}

template <class T> void xml(const QByteArray& input)
{
    T record;
    QXmlStreamReader stream(input);
    QXmlIoReader reader(&stream);
    if (!reader.read(record))
        return;
    for (bool qualified : { false, true }) {
        QByteArray text;
        {
            QXmlStreamWriter out(&text);
            QXmlIoWriter writer(&out, qualified);
            writer.write(record);
        }
        T again;
        QXmlStreamReader in(text);
        QXmlIoReader back(&in);
        // Texts the stream writer cannot carry (control characters) do not read back at all.
        if (back.read(again))
            check(toJson(again) == toJson(record));
    }
}

template <class T> void json(const QByteArray& input)
{
    T record;
    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (!fromJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), record))
        return;
    const QJsonObject written = toJson(record);
    // Against Qt's text of the record built by insertion at every level: toJson reads our text.
    const QJsonObject inserted = QRecordCodec::recordToJsonByInsertion(record);
    check(written == inserted);
    check(toJsonText(record) == QJsonDocument(inserted).toJson(QJsonDocument::Compact));
    T again;
    check(fromJson(written, again));
    check(toJson(again) == written);
}

using Reader = void (*)(const QByteArray&);
template <class T> constexpr Reader kReaders[3] = { &binary<T>, &xml<T>, &json<T> };

inline void quiet(const char*, const char*, int) { }

template <class... Ts> int run(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static const Reader* const table[] = { kReaders<Ts>... };
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    table[(data[0] / 3) % sizeof...(Ts)][data[0] % 3](input);
    return 0;
}

// For families with more records than one byte can pick with its encoding: the first byte picks the
// encoding (its value modulo 3) and the second the record of the table; the rest is the input.
template <size_t N> int runTable(const Reader* const (&table)[N], const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    const QByteArray input(reinterpret_cast<const char*>(data) + 2, int(size - 2));
    table[data[1] % N][data[0] % 3](input);
    return 0;
}

} // namespace RecordFuzz

// Qt 5.15's JSON parser leaks the value it replaces when an object repeats a key; that is Qt's, not
// the codec's (which allocates only through Qt's value types), so leaks inside Qt are not reported.
#define RECORD_FUZZ_LEAK_SUPPRESSIONS                                                                        \
    extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }
