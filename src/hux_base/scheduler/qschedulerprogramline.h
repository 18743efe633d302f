#pragma once

// The program line of the start-program action, read and written the way the engine's scheduler
// splits it (QProcess::splitCommand): blanks outside double quotes separate words, a double quote
// opens or closes a quoted run, and three double quotes in a row stand for one literal quote.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

struct QSchedulerProgramWord
{
    QString raw; // as written in the line, quotes included
    QString value; // what the engine passes on
};

namespace QSchedulerProgramLine {

// The line's words; a word that reads as nothing (a bare "") is left out, as the engine drops it.
QVector<QSchedulerProgramWord> words(const QString& line);

// The one word that reads back as text; text without blanks or quotes is returned unchanged.
// Empty text has no such word and gives an empty string.
QString quoted(const QString& text);

// The line with its first word (the program) replaced by path, quoted where it must be; the other
// words are kept as written, one blank apart.
QString withProgram(const QString& line, const QString& path);

// One line from a stored program and its separate arguments; each argument is quoted so that it
// stays one argument (an empty argument cannot be written and is left out).
QString joined(const QString& programName, const QStringList& programArgs);

} // namespace QSchedulerProgramLine
