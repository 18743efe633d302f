// Binary encode and decode of a point-of-sale search result of 500 events (string-heavy) and of a
// plate-recognition search result with images (byte-heavy), each against memcpy of the same bytes in
// the same run. Each benchmark reports MB/s (and bytes_per_second) over the encoded size.

#include "lpr/qlprmessages.h"
#include "pos/qposmessages.h"
#include "qbinio.h"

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

const QByteArray& encoded()
{
    static const QByteArray bytes = QBinIoWriter::toBytes(searchResult());
    return bytes;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(qint64(state.iterations()) * encoded().size());
    state.counters["bytes"] = double(encoded().size());
    // Decimal megabytes per second of CPU time, the unit of the figures we publish.
    state.counters["MB/s"] = benchmark::Counter(
        double(state.iterations()) * double(encoded().size()) / 1e6, benchmark::Counter::kIsRate);
}

// Into a buffer sized once, as a frame writer does.
void BM_PosSearchEncode(benchmark::State& state)
{
    const QPosEventQueryResponse& record = searchResult();
    QByteArray buffer(int(binSize(record)), '\0');
    for (auto _ : state) {
        QBinIoWriter writer(buffer.data(), buffer.data() + buffer.size());
        const bool ok = writer.write(record);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
BENCHMARK(BM_PosSearchEncode);

// Sizing, allocating and writing: the whole-message conversion of the network layer.
void BM_PosSearchEncodeToBytes(benchmark::State& state)
{
    const QPosEventQueryResponse& record = searchResult();
    for (auto _ : state) {
        QByteArray bytes = QBinIoWriter::toBytes(record);
        benchmark::DoNotOptimize(bytes.constData());
    }
    setBytes(state);
}
BENCHMARK(BM_PosSearchEncodeToBytes);

// Into a new record each time: every string and list item is allocated.
void BM_PosSearchDecode(benchmark::State& state)
{
    const QByteArray& bytes = encoded();
    for (auto _ : state) {
        QPosEventQueryResponse record;
        QBinIoReader reader(bytes);
        const bool ok = reader.read(record);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(record.events.size());
    }
    setBytes(state);
}
BENCHMARK(BM_PosSearchDecode);

// The anchor: copying the same bytes.
void BM_Memcpy(benchmark::State& state)
{
    const QByteArray& bytes = encoded();
    QByteArray target(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
BENCHMARK(BM_Memcpy);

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

const QByteArray& plateEncoded()
{
    static const QByteArray bytes = QBinIoWriter::toBytes(plateResult());
    return bytes;
}

void setPlateBytes(benchmark::State& state)
{
    state.SetBytesProcessed(qint64(state.iterations()) * plateEncoded().size());
    state.counters["bytes"] = double(plateEncoded().size());
    state.counters["MB/s"] = benchmark::Counter(
        double(state.iterations()) * double(plateEncoded().size()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_LprImagesEncode(benchmark::State& state)
{
    const QLprQueryRes& record = plateResult();
    QByteArray buffer(int(binSize(record)), '\0');
    for (auto _ : state) {
        QBinIoWriter writer(buffer.data(), buffer.data() + buffer.size());
        const bool ok = writer.write(record);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    setPlateBytes(state);
}
BENCHMARK(BM_LprImagesEncode);

void BM_LprImagesDecode(benchmark::State& state)
{
    const QByteArray& bytes = plateEncoded();
    for (auto _ : state) {
        QLprQueryRes record;
        QBinIoReader reader(bytes);
        const bool ok = reader.read(record);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(record.events.size());
    }
    setPlateBytes(state);
}
BENCHMARK(BM_LprImagesDecode);

void BM_LprImagesMemcpy(benchmark::State& state)
{
    const QByteArray& bytes = plateEncoded();
    QByteArray target(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setPlateBytes(state);
}
BENCHMARK(BM_LprImagesMemcpy);

} // namespace

BENCHMARK_MAIN();
