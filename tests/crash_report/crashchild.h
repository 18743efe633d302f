#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>
#include <vector>

// Runs the crash child program (never crashing the test process itself) and reads what it left.
namespace crashtest {

struct ChildResult
{
    int status = 0; // as waitpid gives it
    QString output; // standard output
};

// The sanitizers' own signal handling is off in the child, so that its crash handlers see the
// signals; grace is the restart grace in milliseconds (empty: the default).
ChildResult runChild(const QString& folder, const QString& action, const QStringList& options = {},
    const QString& grace = QString());

QByteArray readAll(const QString& path);
// The log lines' texts "source | category | text" of a log file, in order.
QStringList logEntries(const QString& path);
// The one report text file of folder (empty when there is none or more than one).
QString reportText(const QDir& folder);

} // namespace crashtest
