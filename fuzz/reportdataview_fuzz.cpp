// Hostile answers at the report data view: a recorder list (names and any tree text) and the cells
// of a query, read from the family's binary form, shown under a grouping, scale and function the
// first byte picks (bit 0 statistical, bits 1-3 the scale, bit 6 "count", bit 7 a recorder list
// first). The table must hold one row per recorder, source and item and one column per date text
// in the order they first came, each cell showing the last value given for it, and four statistics
// columns when there is a row.

#include "fakehux.h"
#include "qbinio.h"
#include "qreportdataview.h"
#include "recordfuzz.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

void quiet(const char*, const char*, int) { }
void silentMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

struct World
{
    FakeHux hux;
    QReportDataView* view = nullptr;
};

// Made once and kept to the end: a QApplication destroyed by the exit handlers outlives the Qt
// statics it needs.
World& world()
{
    static World* w = nullptr;
    if (!w) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qSetAssertSink(&quiet);
        qInstallMessageHandler(&silentMessages);
        static int argc = 1;
        static char name[] = "reportdataview_fuzz";
        static char* argv[] = { name, nullptr };
        new QApplication(argc, argv);
        w = new World;
        // No engine: the view binds to nothing and sends nothing.
        w->view = new QReportDataView(
            &w->hux, QStringLiteral("ReportDataView"), nullptr, nullptr, QContextData(), nullptr);
    }
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    World& w = world();
    const quint8 flags = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QBinIoReader reader(input);
    if (flags & 0x80) {
        QReportGetDvrNamesRes names;
        if (!reader.read(names))
            return 0;
        w.view->showDvrNames(names);
    }
    QReportQueryRes answer;
    if (!reader.read(answer))
        return 0;
    static const char* const scales[] = { "minute", "hour", "weekday", "day", "month", "", "x", "minute" };
    QReportQueryReq req;
    req.groupByTime = flags & 1;
    req.scale = QString::fromLatin1(scales[(flags >> 1) & 7]);
    req.aggregateFunction = QString::fromLatin1(flags & 0x40 ? "count" : "sum");
    w.view->showAnswer(req, answer.cells);

    QStringList keys;
    QStringList dates;
    QHash<QPair<int, int>, qint64> last;
    for (const QReportCell& cell : answer.cells) {
        const QString key = cell.dvr_id + QLatin1Char('|') + QString::number(cell.source) + QLatin1Char('|')
            + QString::number(cell.name_id);
        if (!keys.contains(key))
            keys << key;
        if (!dates.contains(cell.date))
            dates << cell.date;
        last.insert(qMakePair(keys.indexOf(key), dates.indexOf(cell.date) + 1), cell.value);
    }
    QTableWidget* table = w.view->table();
    RecordFuzz::check(table->rowCount() == keys.size());
    RecordFuzz::check(table->columnCount() == 1 + dates.size() + (keys.isEmpty() ? 0 : 4));
    for (int r = 0; r < keys.size(); ++r)
        RecordFuzz::check(
            table->item(r, 0) && table->item(r, 0)->data(Qt::UserRole).toString() == keys.at(r));
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        const QTableWidgetItem* item = table->item(it.key().first, it.key().second);
        RecordFuzz::check(item && item->data(Qt::UserRole).toLongLong() == it.value());
    }
    return 0;
}
