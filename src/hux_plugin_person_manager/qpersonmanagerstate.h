#pragma once

// What the person manager's views show of the persons object's answers, as plain values: the rows
// and flags of the pending reports list, one report's details, the PDF heading, and the rows of the
// synchronisation view. The views put these into their widgets; the fuzz target checks them on
// decoded answers.

#include "persons/qpersonmessages.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtCore/QVector>

#include <functional>

namespace QNotAcceptedPersons {

// Decisions of a report.
enum Decision { Waiting = 0, Accepted = 1, Rejected = 2 };

struct Row
{
    qint64 dbId = 0;
    QString icon; // "ok", "error" or "question"
    QString date;
    QString reason;
    QString dvrName;
    QString number;
    QString decisionTime; // empty while undecided
    QString description;
};

struct List
{
    QVector<Row> rows;
    // Every report is a licence-plate report (also true of an empty list).
    bool plateReports = true;
    // The answer reached the request's limit: older reports may be missing.
    bool limitReached = false;
};

// The icon of a decision.
QString decisionIcon(int decision);
// The rows of a list answer, at most limit of them (a server that sends more than it was asked for
// is cut to the limit); limit 0 or less takes every item.
List listFrom(const QList<QNotAcceptedPersonItem>& items, int limit);

struct Details
{
    QString number;
    QString reason;
    QString description;
    QByteArray photo;
    bool editable = false;
};

// One report's details from a single-report answer: the first item, or the empty record (which
// counts as waiting) when there is none.
Details detailsFrom(const QList<QNotAcceptedPersonItem>& items);

// The HTML above the exported table. The search number is the operator's text: it is escaped, so
// that "<" or "&" in it stays text.
QString pdfHeading(bool plateReports, const QString& generated, const QString& searchNumber);

} // namespace QNotAcceptedPersons

namespace QPersonSync {

struct Row
{
    QString dvrId;
    QString name;
    qint64 lastSyncTime = 0; // 0: never (or unknown)
};

struct State
{
    // The daily synchronisation is on; time is its hour (invalid: the edit keeps what it shows).
    bool enabled = true;
    QTime time;
    QVector<Row> rows;
};

// The view's state from a GetPersonsSyncConfig answer: one row per server id, in the given order,
// with the later of several times given for it; a time of 0 or less is none.
State stateFrom(const QGetPersonsSyncConfigRes& res, const QStringList& serverIds,
    const std::function<QString(const QString&)>& serverName);
// The time as the synchronisation view shows it: the system locale's short date and time; empty for
// none.
QString syncTimeText(qint64 ms);

} // namespace QPersonSync
