// Hostile input at the alarms browser: stored searches ("requestNames" and "requests" as values of
// any type and length) through the browser's loader, and the rows
// built from any answer of recorder events (any status, times at the 64-bit limits, huge texts).
// The loader reads min(names, requests) searches, each decoding to a record that writes and reads
// back the same; the table holds one row per event and a placeholder only under a status of 3 or more.

#include "browser/qdvralarmsbrowser.h"
#include "fakehux.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"
#include "recordfuzz.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// A GUI root without services: the browser binds to nothing and sends nothing.
struct World
{
    FakeHux hux;
    QDvrAlarmManager* manager = nullptr;
    QDvrAlarmsBrowser* browser = nullptr;
};

// Made once and kept to the end: a QApplication destroyed by the exit handlers outlives the Qt
// statics it needs.
World& world()
{
    static World* w = nullptr;
    if (!w) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "dvralarmsbrowser_fuzz";
        static char* argv[] = { name, nullptr };
        new QApplication(argc, argv);
        QViewHooks::setMessageBox([](QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                         QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        w = new World;
        w->manager = new QDvrAlarmManager(&w->hux, QStringLiteral("object.alarms..centralServer"));
        w->browser = new QDvrAlarmsBrowser(
            w->manager, &w->hux, QStringLiteral("DvrAlarmsBrowser"), nullptr, nullptr, QContextData());
    }
    return *w;
}

bool sameRequest(const QDvrAlarmBrowseReq& a, const QDvrAlarmBrowseReq& b)
{
    return a.begin == b.begin && a.end == b.end && a.severities == b.severities && a.status == b.status
        && a.expireTime == b.expireTime && a.dvrIds == b.dvrIds && a.user == b.user && a.limit == b.limit;
}

// A value of a type the first byte picks, its contents taken from the bytes that follow (a list
// takes one element per step), so that every length the input allows can be reached.
QVariant takeValue(const QByteArray& bytes, int& at, int depth = 0)
{
    if (at >= bytes.size())
        return QVariant();
    const quint8 kind = quint8(bytes.at(at++));
    const int length = at < bytes.size() ? quint8(bytes.at(at++)) : 0;
    const QByteArray chunk = bytes.mid(at, length);
    at += chunk.size();
    switch (kind % 7) {
    case 0:
        return chunk;
    case 1:
        return QString::fromUtf8(chunk);
    case 2:
        return QStringList(QString::fromUtf8(chunk).split(QLatin1Char(',')));
    case 3:
        return chunk.size();
    case 4:
    case 5: {
        QVariantList list;
        for (int i = 0; i < length && at < bytes.size() && depth < 3; ++i)
            list << takeValue(bytes, at, depth + 1);
        return list;
    }
    default:
        return QVariant();
    }
}

void storedSearches(const QByteArray& bytes)
{
    int at = 0;
    const QVariant names = takeValue(bytes, at);
    const QVariant requests = takeValue(bytes, at);
    bool unequal = false;
    const auto read = QDvrAlarmsBrowser::readRequests(names, requests, &unequal);
    const int expected = qMin(names.toStringList().size(), requests.toList().size());
    RecordFuzz::check(read.size() == expected);
    RecordFuzz::check(unequal == (names.toStringList().size() != requests.toList().size()));
    for (const auto& entry : read) {
        const QByteArray again = QDvrAlarmsBrowser::encodeRequest(entry.second);
        RecordFuzz::check(sameRequest(QDvrAlarmsBrowser::decodeRequest(again), entry.second));
    }
    // The raw bytes as one stored request too.
    const QDvrAlarmBrowseReq raw = QDvrAlarmsBrowser::decodeRequest(bytes);
    RecordFuzz::check(
        sameRequest(QDvrAlarmsBrowser::decodeRequest(QDvrAlarmsBrowser::encodeRequest(raw)), raw));
}

void answerRows(const QByteArray& bytes)
{
    QDvrAlarmBrowseRes res;
    QBinIoReader reader(bytes);
    if (!reader.read(res))
        return;
    World& w = world();
    w.browser->showResponse(res);
    QTreeWidget* tree = w.browser->results();
    RecordFuzz::check(tree->topLevelItemCount() == res.events.size());
    int unfoldable = 0;
    for (const QDvrEvent& e : res.events)
        unfoldable += e.value >= 3 ? 1 : 0;
    int placeholders = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        RecordFuzz::check(item->childCount() <= 1);
        placeholders += item->childCount();
        if (item->childCount() == 1)
            RecordFuzz::check(item->child(0)->type() == QDvrAlarmsBrowser::PlaceholderItem);
    }
    RecordFuzz::check(placeholders == unfoldable);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&RecordFuzz::quiet), true);
    (void)silenced;
    if (size < 1)
        return 0;
    world();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 1)
        answerRows(bytes);
    else
        storedSearches(bytes);
    return 0;
}
