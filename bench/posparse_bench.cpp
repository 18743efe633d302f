// The protocol test pane under a large parse answer, next to its anchor in the same run:
// - 10 000 events found in a 1 MB sample (the POS manager object's answer, made once before
//   timing) put into the pane (QPosSerialBufferView::setBuffer: printable text, column
//   visibility, first page), then every page shown and every event clicked, which selects its
//   bytes and describes them;
// - the anchor: QRegularExpression::globalMatch of the same pattern over the same text, one
//   QStandardItemModel row per match (type, text, offset, length);
// - for reference, the same visible work done with bare Qt widgets: the same answer's rows shown
//   100 a page in a QTreeWidget with its columns fitted, the same printable text in a QPlainTextEdit
//   and each event's bytes selected there and described in a QLineEdit. It tells how much of the
//   pane's time is the widgets' own.

#include "config/qposconfighooks.h"
#include "config/qposserialbufferview.h"
#include "fakehux.h"
#include "fakeposmanager.h"
#include "objects/qiomanager.h"
#include "fakeapp.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEvents = 10000;
constexpr int kSample = 1024 * 1024;
const QString kPattern = QStringLiteral("SALE ([A-Z]+) (\\d+\\.\\d\\d)");

class Root : public FakeHux
{
public:
    IfApp* core() override { return app; }
    IfApp* app = nullptr;
};

// 10 000 sale lines of 104 bytes with their filler, then filler up to 1 MB.
QByteArray sample()
{
    QByteArray s;
    s.reserve(kSample);
    for (int sale = 0; sale < kEvents; ++sale) {
        const QByteArray line = "SALE ITEM" + QByteArray::number(sale % 26 + 10, 36).toUpper() + " "
            + QByteArray::number(sale % 90 + 10) + ".50\n";
        s += line + QByteArray(103 - line.size(), '-') + "\n";
    }
    while (s.size() < kSample)
        s += QByteArray(63, '-') + "\n";
    s.truncate(kSample);
    return s;
}

struct Pane
{
    FakeApp app;
    QIoManager io;
    Root root;
    QIfPtr<FakePosManager> manager { new FakePosManager };
    QByteArray buffer = sample();
    QPosParseBufferResponse answer;
    Pane()
    {
        io.init(&app);
        registerPosMessages(&io);
        registerSerialMessages(&io);
        app.setIoManager(&io);
        root.app = &app;
        QPosConfigHooks::Hooks hooks;
        hooks.message = [](QMessageBox::Icon, QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        QPosConfigHooks::set(hooks);
        const QString document = QStringLiteral("<posConfig><eventTypes><eventType type=\"0\"><eventPattern><![CDATA[")
            + kPattern + QStringLiteral("]]></eventPattern></eventType></eventTypes></posConfig>");
        answer = FakePosManager::parse(document, buffer);
        const QPosParseBufferResponse made = answer;
        manager->parser = [made](const QString&, const QByteArray&) { return made; };
        QPosEventTypeInfo sale;
        sale.isCode = true;
        manager->eventTypes = { sale };
        manager->eventNames = QStringList { QStringLiteral("Sale") };
    }
    ~Pane()
    {
        QPosConfigHooks::reset();
        io.exit();
    }
};

void BM_PaneParseAnswerPagedAndTraced(benchmark::State& state)
{
    Pane p;
    int traced = 0;
    for (auto _ : state) {
        QPosSerialBufferView::resetShared();
        QPosSerialBufferView pane;
        pane.setContext(&p.root, p.manager.get());
        pane.setProtocol(QStringLiteral("<posConfig/>"));
        pane.setBuffer(p.buffer);
        traced = 0;
        for (int page = 0; page <= pane.lastPage(); ++page) {
            for (int i = 0; i < pane.tree()->topLevelItemCount(); ++i) {
                pane.itemClicked(pane.tree()->topLevelItem(i));
                ++traced;
            }
            pane.nextEvents();
        }
        p.manager->received.clear();
    }
    state.counters["events"] = p.answer.events.size();
    state.counters["traced"] = traced;
}
BENCHMARK(BM_PaneParseAnswerPagedAndTraced)->Iterations(5)->Unit(benchmark::kMillisecond);

// The part of the first that takes the answer and shows the first page, without paging and tracing.
void BM_PaneParseAnswerFirstPage(benchmark::State& state)
{
    Pane p;
    for (auto _ : state) {
        QPosSerialBufferView::resetShared();
        QPosSerialBufferView pane;
        pane.setContext(&p.root, p.manager.get());
        pane.setProtocol(QStringLiteral("<posConfig/>"));
        pane.setBuffer(p.buffer);
        p.manager->received.clear();
    }
}
BENCHMARK(BM_PaneParseAnswerFirstPage)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AnchorGlobalMatchIntoModel(benchmark::State& state)
{
    const QString text = QString::fromLatin1(sample());
    const QRegularExpression expression(kPattern);
    int rows = 0;
    for (auto _ : state) {
        QStandardItemModel model(0, 4);
        QRegularExpressionMatchIterator it = expression.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            model.appendRow({ new QStandardItem(QStringLiteral("Sale")), new QStandardItem(m.captured(1)),
                new QStandardItem(QString::number(m.capturedStart())),
                new QStandardItem(QString::number(m.capturedLength())) });
        }
        rows = model.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_AnchorGlobalMatchIntoModel)->Iterations(5)->Unit(benchmark::kMillisecond);

// Bare widgets doing what the pane shows for the same answer: no protocol, no command, no cache.
void BM_WidgetsPagedAndTraced(benchmark::State& state)
{
    Pane p;
    const QList<QPosParsedEvent>& events = p.answer.events;
    int traced = 0;
    for (auto _ : state) {
        QWidget top;
        QTreeWidget tree(&top);
        tree.setColumnCount(26);
        tree.setIndentation(0);
        tree.setUniformRowHeights(true);
        for (int c = 4; c < 26; ++c)
            tree.setColumnHidden(c, c != 6);
        QPlainTextEdit text(&top);
        QFont font(QStringLiteral("Lucida Console"));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setStyleStrategy(QFont::PreferNoShaping);
        text.setFont(font);
        text.setLineWrapMode(QPlainTextEdit::NoWrap);
        text.setReadOnly(true);
        QLineEdit info(&top);
        info.setReadOnly(true);
        info.setFont(font);
        text.setPlainText(QPosSerialBufferView::printable(p.buffer));
        traced = 0;
        for (int from = 0; from < events.size(); from += QPosSerialBufferView::PageSize) {
            tree.clear();
            QList<QTreeWidgetItem*> rows;
            const int to = qMin(events.size(), from + QPosSerialBufferView::PageSize);
            for (int i = from; i < to; ++i) {
                const QPosParsedEvent& e = events.at(i);
                auto* row = new QTreeWidgetItem;
                row->setText(0, QStringLiteral("Sale"));
                row->setText(1, e.event.textOSD);
                row->setText(2, QString::number(qint64(e.event.posId) + 1));
                row->setText(6, e.event.code);
                rows << row;
            }
            tree.addTopLevelItems(rows);
            for (int c : { 0, 1, 2, 3, 6 })
                tree.resizeColumnToContents(c);
            for (int i = from; i < to; ++i) {
                const QPosParsedEvent& e = events.at(i);
                QTextCursor cursor = text.textCursor();
                cursor.setPosition(e.pos);
                cursor.setPosition(e.pos + e.size, QTextCursor::KeepAnchor);
                text.setTextCursor(cursor);
                info.setText(QPosSerialBufferView::describe(p.buffer, e.pos, e.pos + e.size));
                info.setCursorPosition(0);
                ++traced;
            }
        }
    }
    state.counters["traced"] = traced;
}
BENCHMARK(BM_WidgetsPagedAndTraced)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
