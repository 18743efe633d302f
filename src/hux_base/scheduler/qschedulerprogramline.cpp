#include "scheduler/qschedulerprogramline.h"

namespace QSchedulerProgramLine {

QVector<QSchedulerProgramWord> words(const QString& line)
{
    QVector<QSchedulerProgramWord> result;
    QString value;
    int start = -1;
    int quotes = 0;
    bool inQuote = false;
    const auto finish = [&](int end) {
        if (start >= 0 && !value.isEmpty())
            result.append({ line.mid(start, end - start), value });
        value.clear();
        start = -1;
    };
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            if (start < 0)
                start = i;
            if (++quotes == 3) {
                quotes = 0;
                value += c;
            }
            continue;
        }
        if (quotes) {
            if (quotes == 1)
                inQuote = !inQuote;
            quotes = 0;
        }
        if (!inQuote && c.isSpace()) {
            finish(i);
        } else {
            if (start < 0)
                start = i;
            value += c;
        }
    }
    finish(line.size());
    return result;
}

QString quoted(const QString& text)
{
    bool plain = true;
    for (const QChar c : text)
        plain = plain && !c.isSpace() && c != QLatin1Char('"');
    if (plain)
        return text;
    QString body = text;
    body.replace(QLatin1String("\""), QLatin1String("\"\"\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

QString withProgram(const QString& line, const QString& path)
{
    const QVector<QSchedulerProgramWord> parts = words(line);
    QStringList out { quoted(path) };
    for (int i = 1; i < parts.size(); ++i)
        out << parts.at(i).raw;
    return out.join(QLatin1Char(' '));
}

QString joined(const QString& programName, const QStringList& programArgs)
{
    if (programArgs.isEmpty())
        return programName;
    QStringList out { programName };
    for (const QString& arg : programArgs) {
        // The engine takes a stored argument in surrounding quotes without them.
        QString value = arg;
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
            out << quoted(value);
    }
    return out.join(QLatin1Char(' ')).trimmed();
}

} // namespace QSchedulerProgramLine
