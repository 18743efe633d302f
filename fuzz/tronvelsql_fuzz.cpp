// The search statement builder of the monitoring-log queries over any browse request (binary or
// JSON), and the reader of decimal field texts.

#include "qassert.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qtronveldecimal.h"
#include "qtronvelsqldialect.h"
#include "tronvel/qtronvelmessages.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(const char*, const char*, int) { }

// A built statement holds only its own words, the request's checked names and one "?" per value.
void checkStatement(const QTronvelBrowseDatabaseReq& request, QTronvelSqlDialect::Kind kind)
{
    QTronvelSqlDialect::Statement s;
    const bool built = QTronvelSqlDialect(kind).searchStatement(request, &s);
    bool allowed = true;
    for (const QTronvelTextFilter& f : request.values)
        allowed = allowed && QTronvelSqlDialect::isColumnName(f.name) && QTronvelSqlDialect::isPlainText(f.value);
    for (const QTronvelFilter& f : request.decimals)
        allowed = allowed && QTronvelSqlDialect::isColumnName(f.name) && QTronvelSqlDialect::isOperator(f.op);
    check(built == allowed);
    if (!built)
        return;
    check(s.text.count(QLatin1Char('?')) == s.values.size());
    check(s.values.size() == 2 + request.values.size() + request.decimals.size() + request.operations.size());
    check(s.text.indexOf(QLatin1Char(';')) == s.text.size() - 1);
    check(!s.text.contains(QLatin1Char('\'')) && !s.text.contains(QLatin1String("--")));
    static const QSet<QString> words { "SELECT", "TOP", "500", "FROM", "pelk_monitoring_log", "WHERE", "pml_dt",
        "AND", "LIKE", "pml_operations", "OR", "ORDER", "BY", "DESC", "LIMIT", "julianday" };
    QSet<QString> names = words;
    for (const QTronvelTextFilter& f : request.values)
        names.insert(f.name);
    for (const QTronvelFilter& f : request.decimals)
        names.insert(f.name);
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9_]+"));
    for (auto it = word.globalMatch(s.text); it.hasNext();)
        check(names.contains(it.next().captured(0)));
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_ ?*()<=>;,]"));
    check(!s.text.contains(other));
}

void checkDecimal(const QByteArray& input)
{
    const QString text = QString::fromUtf8(input);
    const qint64 value = qTronvelDecimalUnits(text);
    const QString trimmed = text.trimmed();
    if (value == 0 || trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+')))
        return;
    // Halves go towards plus infinity: the negated text rounds to the negated value or one above.
    const qint64 negated = qTronvelDecimalUnits(QLatin1Char('-') + trimmed);
    check(negated == -value || negated == -value + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    switch (data[0] % 3) {
    case 0: {
        QTronvelBrowseDatabaseReq request;
        QBinIoReader reader(input);
        if (reader.read(request)) {
            checkStatement(request, QTronvelSqlDialect::TSql);
            checkStatement(request, QTronvelSqlDialect::Sqlite);
        }
        break;
    }
    case 1: {
        QTronvelBrowseDatabaseReq request;
        if (fromJson(QJsonDocument::fromJson(input).object(), request)) {
            checkStatement(request, QTronvelSqlDialect::TSql);
            checkStatement(request, QTronvelSqlDialect::Sqlite);
        }
        break;
    }
    default:
        checkDecimal(input);
    }
    return 0;
}
