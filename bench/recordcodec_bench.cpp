// Binary encode and decode of a point-of-sale search result of 500 events (string-heavy) and of a
// plate-recognition search result with images (byte-heavy), each against memcpy of the same bytes in
// the same run; the search result also against QDataStream writing and reading the same fields.
// Each benchmark reports MB/s (and bytes_per_second) over the encoded size.

#include "lpr/qlprmessages.h"
#include "pos/qposmessages.h"
#include "qbinio.h"

#include <QtCore/QDataStream>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kEvents = 500;

// A page as the browser receives it: receipt lines of a few terminals with realistic texts.
const QPosEventQueryResponse& searchResult()
{
    static const QPosEventQueryResponse result = [] {
        QPosEventQueryResponse r;
        for (int i = 0; i < kEvents; ++i) {
            QPosEventInfo e;
            e.id = 1000000 + i;
            e.posId = i % 4;
            e.transactionId = 5000 + i / 12;
            e.groupId = 7000 + i / 12;
            e.time = 1700000000000 + qint64(i) * 1500;
            e.localTime = e.time + 3600000;
            e.type = i % 6;
            e.name = QStringLiteral("Product item %1 500g").arg(i);
            e.code = QStringLiteral("59012341%1").arg(i, 5, 10, QLatin1Char('0'));
            e.quantity = 1000 + (i % 3) * 500;
            e.unitPrice = 2490 + i;
            e.totalPrice = e.unitPrice * e.quantity / 1000;
            e.toPay = e.totalPrice;
            e.paymentType = i % 2 ? QStringLiteral("card") : QStringLiteral("cash");
            e.tax = e.totalPrice / 10;
            e.cardNo = i % 2 ? QStringLiteral("************4111") : QString();
            e.cashier = 12;
            e.value[0] = i;
            e.data[0] = QStringLiteral("shift 2");
            e.textOSD = e.name + QStringLiteral("  2.49");
            e.rawData = QStringLiteral("0%1 SALE ").arg(i) + e.code + QLatin1Char(' ') + e.name;
            e.cashierName = QStringLiteral("Anna Kowalska");
            r.events.append(e);
        }
        r.totalCount = 12345;
        return r;
    }();
    return result;
}

// 50 plate events, each with a 40 KB plate image and two 200 KB screenshots: the bytes dominate.
const QLprQueryRes& plateResult()
{
    static const QLprQueryRes result = [] {
        QLprQueryRes r;
        for (int i = 0; i < 50; ++i) {
            QLprEvent e;
            e.id = 42000 + i;
            e.time = 1700000000000 + qint64(i) * 60000;
            e.localTime = e.time + 3600000;
            e.licenceNo = QStringLiteral("WX %1").arg(10000 + i);
            e.source = i % 4;
            e.direction = 1 + i % 2;
            e.regionName = QStringLiteral("Gate");
            e.plateImg = QByteArray(40 * 1024, char(i));
            e.screenshots = { QByteArray(200 * 1024, char(i + 1)), QByteArray(200 * 1024, char(i + 2)) };
            r.events.append(e);
        }
        return r;
    }();
    return result;
}

// The binary form of a record, encoded once.
template <class T, const T& (*Record)()> const QByteArray& encoded()
{
    static const QByteArray bytes = QBinIoWriter::toBytes(Record());
    return bytes;
}

template <class T, const T& (*Record)()> void setBytes(benchmark::State& state)
{
    const QByteArray& bytes = encoded<T, Record>();
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
    // Decimal megabytes per second of CPU time, the unit of the figures we publish.
    state.counters["MB/s"] = benchmark::Counter(
        double(state.iterations()) * double(bytes.size()) / 1e6, benchmark::Counter::kIsRate);
}

// Into a buffer sized once, as a frame writer does.
template <class T, const T& (*Record)()> void encode(benchmark::State& state)
{
    const T& record = Record();
    QByteArray buffer(int(binSize(record)), '\0');
    for (auto _ : state) {
        QBinIoWriter writer(buffer.data(), buffer.data() + buffer.size());
        const bool ok = writer.write(record);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    setBytes<T, Record>(state);
}

// Sizing, allocating and writing: the whole-message conversion of the network layer.
template <class T, const T& (*Record)()> void encodeToBytes(benchmark::State& state)
{
    const T& record = Record();
    for (auto _ : state) {
        QByteArray bytes = QBinIoWriter::toBytes(record);
        benchmark::DoNotOptimize(bytes.constData());
    }
    setBytes<T, Record>(state);
}

// Into a new record each time: every string, byte array and list item is allocated.
template <class T, const T& (*Record)()> void decode(benchmark::State& state)
{
    const QByteArray& bytes = encoded<T, Record>();
    for (auto _ : state) {
        T record;
        QBinIoReader reader(bytes);
        const bool ok = reader.read(record);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(&record);
    }
    setBytes<T, Record>(state);
}

// The anchor: copying the same bytes.
template <class T, const T& (*Record)()> void copy(benchmark::State& state)
{
    const QByteArray& bytes = encoded<T, Record>();
    QByteArray target(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setBytes<T, Record>(state);
}

// The second anchor: QDataStream writing and reading the same fields in the same order (its own
// forms: strings as a byte length, lists as a count), little-endian so that nothing is swapped.
QDataStream& operator<<(QDataStream& s, const QPosEventInfo& e)
{
    s << e.id << e.posId << e.transactionId << e.groupId << e.time << e.localTime << e.type << e.name << e.code;
    s << e.quantity << e.unitPrice << e.totalPrice << e.discount << e.toPay << e.paymentType << e.payment;
    s << e.change << e.tax << e.cardNo << e.cashier;
    for (qint64 value : e.value)
        s << value;
    for (const QString& data : e.data)
        s << data;
    return s << e.textOSD << e.rawData << e.cashierName;
}

QDataStream& operator>>(QDataStream& s, QPosEventInfo& e)
{
    s >> e.id >> e.posId >> e.transactionId >> e.groupId >> e.time >> e.localTime >> e.type >> e.name >> e.code;
    s >> e.quantity >> e.unitPrice >> e.totalPrice >> e.discount >> e.toPay >> e.paymentType >> e.payment;
    s >> e.change >> e.tax >> e.cardNo >> e.cashier;
    for (qint64& value : e.value)
        s >> value;
    for (QString& data : e.data)
        s >> data;
    return s >> e.textOSD >> e.rawData >> e.cashierName;
}

void streamOut(QDataStream& s, const QPosEventQueryResponse& r)
{
    s << qint32(r.events.size());
    for (const QPosEventInfo& e : r.events)
        s << e;
    s << r.error << r.totalCount;
}

bool streamIn(QDataStream& s, QPosEventQueryResponse& r)
{
    qint32 count = 0;
    s >> count;
    r.events.clear();
    for (qint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        r.events.append(QPosEventInfo());
        s >> r.events.last();
    }
    s >> r.error >> r.totalCount;
    return s.status() == QDataStream::Ok;
}

const QByteArray& streamed()
{
    static const QByteArray bytes = [] {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        streamOut(s, searchResult());
        return out;
    }();
    return bytes;
}

// Over a buffer sized once: opened without truncation, the stream overwrites it in place.
void streamEncode(benchmark::State& state)
{
    const QPosEventQueryResponse& record = searchResult();
    QByteArray buffer(streamed().size(), '\0');
    for (auto _ : state) {
        QDataStream s(&buffer, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        streamOut(s, record);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    setBytes<QPosEventQueryResponse, searchResult>(state);
    state.counters["stream bytes"] = double(streamed().size());
}

void streamDecode(benchmark::State& state)
{
    const QByteArray& bytes = streamed();
    for (auto _ : state) {
        QPosEventQueryResponse record;
        QDataStream s(bytes);
        s.setByteOrder(QDataStream::LittleEndian);
        const bool ok = streamIn(s, record);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(&record);
    }
    setBytes<QPosEventQueryResponse, searchResult>(state);
    state.counters["stream bytes"] = double(streamed().size());
}

using Pos = QPosEventQueryResponse;
using Lpr = QLprQueryRes;
BENCHMARK(encode<Pos, searchResult>)->Name("BM_PosSearchEncode");
BENCHMARK(encodeToBytes<Pos, searchResult>)->Name("BM_PosSearchEncodeToBytes");
BENCHMARK(decode<Pos, searchResult>)->Name("BM_PosSearchDecode");
BENCHMARK(streamEncode)->Name("BM_PosSearchQDataStreamWrite");
BENCHMARK(streamDecode)->Name("BM_PosSearchQDataStreamRead");
BENCHMARK(copy<Pos, searchResult>)->Name("BM_Memcpy");
BENCHMARK(encode<Lpr, plateResult>)->Name("BM_LprImagesEncode");
BENCHMARK(decode<Lpr, plateResult>)->Name("BM_LprImagesDecode");
BENCHMARK(copy<Lpr, plateResult>)->Name("BM_LprImagesMemcpy");

} // namespace

BENCHMARK_MAIN();
