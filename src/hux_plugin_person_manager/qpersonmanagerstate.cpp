#include "qpersonmanagerstate.h"

#include "texts/qtimestamp.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QLocale>

namespace QNotAcceptedPersons {

QString decisionIcon(int decision)
{
    switch (decision) {
    case Accepted:
        return QStringLiteral("ok");
    case Rejected:
        return QStringLiteral("error");
    default:
        return QStringLiteral("question");
    }
}

List listFrom(const QList<QNotAcceptedPersonItem>& items, int limit)
{
    List list;
    const int count = limit > 0 ? qMin(items.size(), limit) : items.size();
    list.limitReached = limit > 0 && items.size() >= limit;
    list.rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QNotAcceptedPersonItem& item = items.at(i);
        Row row;
        row.dbId = item.report.dbId;
        row.icon = decisionIcon(item.decision);
        row.date = QTimestamp::toYmdHmsString(item.report.time);
        row.reason = item.report.reason;
        row.dvrName = item.dvrName;
        row.number = item.report.number;
        row.decisionTime = item.decisionTime == 0 ? QString() : QTimestamp::toYmdHmsString(item.decisionTime);
        row.description = item.report.description;
        if (item.report.type != 0)
            list.plateReports = false;
        list.rows << row;
    }
    return list;
}

Details detailsFrom(const QList<QNotAcceptedPersonItem>& items)
{
    Details details;
    if (items.isEmpty()) {
        details.editable = true;
        return details;
    }
    const QNotAcceptedPersonItem& item = items.first();
    details.number = item.report.number;
    details.reason = item.report.reason;
    details.description = item.report.description;
    details.photo = item.report.photo;
    details.editable = item.decision == Waiting;
    return details;
}

QString pdfHeading(bool plateReports, const QString& generated, const QString& searchNumber)
{
    QString html = plateReports ? QStringLiteral("<h3>Car incidents report</h3>")
                                : QStringLiteral("<h3>Person list synchronization</h3>");
    html += QStringLiteral("Document generation date: <b>%1</b><br/>").arg(generated.toHtmlEscaped());
    const QString number = searchNumber.toUpper();
    if (!number.isEmpty()) {
        html += (plateReports ? QStringLiteral("Licence plate number: <b>%1</b><br/>")
                              : QStringLiteral("Person ID: <b>%1</b><br/>"))
                    .arg(number.toHtmlEscaped());
    }
    html += QStringLiteral("<br/>");
    return html;
}

} // namespace QNotAcceptedPersons

namespace QPersonSync {

State stateFrom(const QGetPersonsSyncConfigRes& res, const QStringList& serverIds,
    const std::function<QString(const QString&)>& serverName)
{
    State state;
    if (res.hour.h == -1 && res.hour.m == -1) {
        state.enabled = false;
    } else {
        state.enabled = true;
        state.time = QTime(res.hour.h, res.hour.m);
    }
    QHash<QString, qint64> times;
    for (const QPersonSyncTime& entry : res.lastSyncTimes)
        times.insert(entry.dvrId, entry.lastSyncTime);
    state.rows.reserve(serverIds.size());
    for (const QString& id : serverIds) {
        Row row;
        row.dvrId = id;
        row.name = serverName ? serverName(id) : QString();
        const qint64 time = times.value(id, 0);
        row.lastSyncTime = time > 0 ? time : 0;
        state.rows << row;
    }
    return state;
}

QString syncTimeText(qint64 ms)
{
    if (ms <= 0)
        return QString();
    return QLocale::system().toString(QTimestamp::localDateTime(ms), QLocale::ShortFormat);
}

} // namespace QPersonSync
