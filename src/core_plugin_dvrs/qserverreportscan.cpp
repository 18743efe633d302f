#include "qserverreportscan.h"

#include "texts/qstringhelpers.h"

namespace {

bool startsAt(const QString& text, int at, QLatin1String what)
{
    return text.midRef(at, what.size()) == what;
}

// The position after the end marker, or the text's end when it never comes (the reader then
// refuses the unterminated part).
int skipPast(const QString& text, int from, QLatin1String end)
{
    const int found = text.indexOf(end, from);
    return found < 0 ? text.size() : found + end.size();
}

} // namespace

bool serverReportShapeAcceptable(const QString& text)
{
    if (text.size() > ServerReportScanMaxSize)
        return false;
    const int size = text.size();
    int at = 0;
    while (at < size) {
        if (text.at(at) != QLatin1Char('<')) {
            ++at;
            continue;
        }
        // Comments, character data and processing instructions hold no tags, whatever their quotes.
        if (startsAt(text, at, QLatin1String("<!--"))) {
            at = skipPast(text, at + 4, QLatin1String("-->"));
            continue;
        }
        if (startsAt(text, at, QLatin1String("<![CDATA["))) {
            at = skipPast(text, at + 9, QLatin1String("]]>"));
            continue;
        }
        if (startsAt(text, at, QLatin1String("<?"))) {
            at = skipPast(text, at + 2, QLatin1String("?>"));
            continue;
        }
        // A document type or any other declaration: a report has none.
        if (startsAt(text, at, QLatin1String("<!")))
            return false;
        // A tag up to its closing bracket; quoted values are skipped, every '=' outside them starts
        // an attribute's value.
        int attributes = 0;
        QChar quote;
        for (++at; at < size; ++at) {
            const QChar c = text.at(at);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('=')) {
                if (++attributes > ServerReportMaxAttributes)
                    return false;
            } else if (c == QLatin1Char('>')) {
                break;
            }
        }
        ++at;
    }
    return true;
}

QString serverReportForLog(const QString& text)
{
    if (text.size() <= ServerReportLoggedSize)
        return text;
    return QStringHelpers::boundedText(text, ServerReportLoggedSize)
        + QStringLiteral("... (%1 characters)").arg(text.size());
}
