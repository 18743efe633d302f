// Answers of a persons object to the person manager's views, decoded by the person family's readers
// and applied to the views' plain state: the pending reports list (cut to its limit, its flags), one
// report's details with its photo through the size-checked reader, the PDF heading with the operator's
// number kept as text, and the synchronisation rows.

#include "persons/qpersonmessages.h"
#include "qbinio.h"
#include "qpersonmanagerstate.h"
#include "qpersonpicture.h"

#include <QtCore/QHash>
#include <QtGui/QGuiApplication>

#include <cstdlib>

namespace {

void checkList(const QGetNotAcceptedPersonsRes& res, int limit)
{
    const QNotAcceptedPersons::List list = QNotAcceptedPersons::listFrom(res.items, limit);
    const int expected = limit > 0 ? qMin(limit, res.items.size()) : res.items.size();
    if (list.rows.size() != expected)
        std::abort();
    if (list.limitReached != (limit > 0 && res.items.size() >= limit))
        std::abort();
    bool plate = true;
    for (int i = 0; i < expected; ++i) {
        plate = plate && res.items.at(i).report.type == 0;
        if (list.rows.at(i).dbId != res.items.at(i).report.dbId || list.rows.at(i).reason != res.items.at(i).report.reason)
            std::abort();
        if (res.items.at(i).decisionTime == 0 && !list.rows.at(i).decisionTime.isEmpty())
            std::abort();
    }
    if (list.plateReports != plate)
        std::abort();

    const QNotAcceptedPersons::Details details = QNotAcceptedPersons::detailsFrom(res.items);
    if (!res.items.isEmpty() && details.editable != (res.items.first().decision == 0))
        std::abort();
    const QImage photo = QPersonPicture::decode(details.photo);
    if (!photo.isNull() && (photo.width() > 256 || photo.height() > 256))
        std::abort();

    // The operator's number stays text: nothing of it opens an element.
    const QString number = res.items.isEmpty() ? QString() : res.items.first().report.number;
    const QString heading = QNotAcceptedPersons::pdfHeading(list.plateReports, QStringLiteral("now"), number);
    if (heading.count(QLatin1Char('<')) != QNotAcceptedPersons::pdfHeading(list.plateReports, QStringLiteral("now"),
                                              number.isEmpty() ? QString() : QStringLiteral("x"))
                                              .count(QLatin1Char('<')))
        std::abort();
}

void checkSync(const QGetPersonsSyncConfigRes& res, const QStringList& ids)
{
    const QPersonSync::State state = QPersonSync::stateFrom(res, ids, [](const QString& id) { return id; });
    if (state.rows.size() != ids.size())
        std::abort();
    if (state.enabled == (res.hour.h == -1 && res.hour.m == -1))
        std::abort();
    QHash<QString, qint64> last;
    for (const QPersonSyncTime& time : res.lastSyncTimes)
        last.insert(time.dvrId, time.lastSyncTime);
    for (const QPersonSync::Row& row : state.rows) {
        const qint64 expected = qMax<qint64>(0, last.value(row.dvrId, 0));
        if (row.lastSyncTime != expected || row.name != row.dvrId)
            std::abort();
        QPersonSync::syncTimeText(row.lastSyncTime);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "personmanager_fuzz";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    QPersonPicture::setMaxSize(QSize(256, 256));
    if (size < 1)
        return 0;
    // The first byte: which answer, and the limit of the request.
    const int limit = int(data[0] & 0x7f) - 8;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 0x80) {
        QGetPersonsSyncConfigRes res;
        QBinIoReader reader(bytes);
        if (!qBinRead(reader, res))
            return 0;
        QStringList ids;
        for (const QPersonSyncTime& time : res.lastSyncTimes.mid(0, 8))
            ids << time.dvrId;
        ids << QStringLiteral("s.none");
        checkSync(res, ids);
        return 0;
    }
    QGetNotAcceptedPersonsRes res;
    QBinIoReader reader(bytes);
    if (!qBinRead(reader, res))
        return 0;
    checkList(res, limit);
    return 0;
}
