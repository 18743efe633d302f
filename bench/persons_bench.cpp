// The persons plugin's two hot paths, each next to its Qt anchor in the same run (offscreen):
// - a GetPersons answer of 10000 persons read by the message's own binary reader and put into the
//   controller's cache form (a map by id), against QDataStream reading the same fields into the
//   same map; target within 1.5 times the anchor;
// - one search keystroke over the 10000 rows of the person list (its real search), against a
//   QSortFilterProxyModel filtering a QStandardItemModel of the same texts; target within 1.5 times.

#include "objects/qiomanager.h"
#include "persons/qpersonmessages.h"
#include "qbinio.h"
#include "qpersonlistview.h"

#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPersons = 10000;

QList<QPersonData> samplePersons()
{
    QList<QPersonData> list;
    for (int i = 0; i < kPersons; ++i) {
        QPersonData p;
        p.dbId = i + 1;
        p.cardId = QStringLiteral("%1").arg(0x100000 + i * 7, 8, 16, QLatin1Char('0'));
        p.firstName = QStringLiteral("First%1").arg(i % 500);
        p.lastName = QStringLiteral("Last%1").arg(i);
        p.description = QStringLiteral("Resident of block %1, parking place %2").arg(i % 40).arg(i % 300);
        p.lprPlate = QStringLiteral("WX%1").arg(10000 + i);
        p.lprStatus = i % 3;
        p.idFromExternalSystem = QStringLiteral("ext-%1").arg(i);
        list << p;
    }
    return list;
}

QIoManager& registry()
{
    static QIoManager* manager = [] {
        auto* m = new QIoManager;
        m->init(nullptr);
        registerPersonMessages(m);
        return m;
    }();
    return *manager;
}

void BM_GetPersonsDecodeAndCache(benchmark::State& state)
{
    QGetPersonsRes res;
    res.persons = samplePersons();
    res.editable = true;
    const QByteArray payload = QBinIoWriter::toBytes(res);
    for (auto _ : state) {
        IfMsgBase* raw = nullptr;
        registry().create("GetPersons", &raw);
        const QIfPtr<IfGetPersons> cmd = QIfPtr<IfGetPersons>::adopt(dynamic_cast<IfGetPersons*>(raw));
        QBinIoReader reader(payload);
        if (!cmd->readResponse(reader))
            state.SkipWithError("not read");
        QMap<qint64, QPersonData> cache;
        for (const QPersonData& p : cmd->res().persons)
            cache.insert(p.dbId, p);
        benchmark::DoNotOptimize(cache);
    }
}

void BM_GetPersonsQDataStreamAnchor(benchmark::State& state)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        const QList<QPersonData> list = samplePersons();
        out << qint32(list.size());
        for (const QPersonData& p : list)
            out << p.dbId << p.cardId << p.firstName << p.lastName << p.description << p.image << p.lprPlate
                << p.lprStatus << p.idFromExternalSystem;
        out << true << true;
    }
    for (auto _ : state) {
        QDataStream in(payload);
        in.setByteOrder(QDataStream::LittleEndian);
        qint32 count = 0;
        in >> count;
        QList<QPersonData> list;
        for (int i = 0; i < count; ++i) {
            QPersonData p;
            in >> p.dbId >> p.cardId >> p.firstName >> p.lastName >> p.description >> p.image >> p.lprPlate
                >> p.lprStatus >> p.idFromExternalSystem;
            list << p;
        }
        bool flags[2];
        in >> flags[0] >> flags[1];
        QMap<qint64, QPersonData> cache;
        for (const QPersonData& p : list)
            cache.insert(p.dbId, p);
        benchmark::DoNotOptimize(cache);
    }
}

// One keystroke: the search text goes from "last12" to "last123".
void BM_ListSearchKeystroke(benchmark::State& state)
{
    QPersonListView view(QStringLiteral("centralServer"), nullptr, QStringLiteral("PersonListView"), nullptr, nullptr,
        QContextData());
    QTreeWidget* tree = view.treeWidget();
    QList<QTreeWidgetItem*> rows;
    for (const QPersonData& p : samplePersons()) {
        auto* row = new QTreeWidgetItem;
        row->setText(QPersonListView::FirstName, p.firstName);
        row->setText(QPersonListView::LastName, p.lastName);
        row->setText(QPersonListView::CardId, p.cardId);
        row->setText(QPersonListView::Plate, p.lprPlate);
        row->setText(QPersonListView::Status, QPersonListView::statusText(p.lprStatus));
        row->setText(QPersonListView::Description, p.description);
        rows << row;
    }
    tree->addTopLevelItems(rows);
    int n = 0;
    for (auto _ : state) {
        view.findEdit()->setText(n++ % 2 ? QStringLiteral("last123") : QStringLiteral("last12"));
        view.findText();
    }
}

void BM_ProxyFilterAnchor(benchmark::State& state)
{
    QStandardItemModel model(0, 6);
    for (const QPersonData& p : samplePersons()) {
        QList<QStandardItem*> row;
        for (const QString& text : { p.firstName, p.lastName, p.cardId, p.lprPlate,
                 QPersonListView::statusText(p.lprStatus), p.description })
            row << new QStandardItem(text);
        model.appendRow(row);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(-1);
    int n = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(n++ % 2 ? QStringLiteral("last123") : QStringLiteral("last12"));
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

} // namespace

BENCHMARK(BM_GetPersonsDecodeAndCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPersonsQDataStreamAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProxyFilterAnchor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
