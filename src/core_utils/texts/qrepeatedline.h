#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// The log of a retry whose outcome comes again and again (a reconnect every few seconds): the first
// failure is a line, its repeats are only counted, and the run's count is a line of its own once
// the failure changes or a success ends the run; the next failure is a line again. Not thread-safe.
class QRepeatedLine
{
public:
    // The lines a failure gives now: none for a repeat of the last one; for a new text the count of
    // the run it ends (when that repeated) and the text.
    QStringList failed(const QString& text);
    // The line that ends a run of failures: its count when it repeated, else none.
    QStringList succeeded();
    // Whether a run of failures is being counted: the retry's own progress lines are then left out.
    bool failing() const { return m_count > 0; }
    // How often the last failure came in a row (0 after a success).
    int count() const { return m_count; }

private:
    QString m_text;
    int m_count = 0;
};
