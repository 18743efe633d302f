#include "qreportdatatable.h"

#include "qassert.h"
#include "qbinio.h"
#include "qcoreutils.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString trDvr() { return translateText("QReportDataTable", QStringLiteral("DVR")); }

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

QReportDate reportDate(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QDate day = local.date();
    if (local.time() != QTime(0, 0))
        day = day.addDays(1);
    return QReportDate { day.year(), day.month(), day.day() };
}

QReportDataTable::QReportDataTable(
    const QList<QReportCell>& cells, const QReportQueryReq& req, const QReportTableInfo& info)
    : m_title(info.title)
{
    int dvrColumn = -1;
    int sourceColumn = -1;
    int nameColumn = -1;
    int next = 0;
    if (req.groupByDvr)
        dvrColumn = next++;
    if (req.groupBySource)
        sourceColumn = next++;
    if (req.groupByName)
        nameColumn = next++;
    m_headerColumnCount = next;
    m_headerRowCount = 1;

    QHash<QString, int> rows;
    QHash<QString, int> columns;
    for (const QReportCell& cell : cells) {
        const QString key = QStringLiteral("%1|%2|%3").arg(cell.dvr_id).arg(cell.source).arg(cell.name_id);
        auto row = rows.constFind(key);
        if (row == rows.constEnd())
            row = rows.insert(key, rows.size());
        auto column = columns.constFind(cell.date);
        if (column == columns.constEnd())
            column = columns.insert(cell.date, columns.size());
        const int r = *row + 1;
        const int c = m_headerColumnCount + *column;
        if (dvrColumn >= 0)
            setValue(r, dvrColumn, info.dvrNames.value(cell.dvr_id, cell.dvr_id));
        if (sourceColumn >= 0 && cell.source != -1)
            setValue(r, sourceColumn,
                QStringLiteral("%1 %2").arg(info.sourceDescription).arg(qint64(cell.source) + 1));
        if (nameColumn >= 0) {
            const auto name = info.names.constFind(cell.name_id);
            setValue(r, nameColumn,
                name != info.names.constEnd()
                    ? *name
                    : QStringLiteral("%1 %2").arg(info.nameDescription).arg(cell.name_id));
        }
        setValue(0, c, columnLabel(cell.date, req.scale, req.groupByTime));
        double value = double(cell.value);
        if (info.divisor > 0)
            value /= info.divisor;
        setValue(r, c, value);
    }
    if (dvrColumn >= 0)
        setValue(0, dvrColumn, trDvr());
    if (sourceColumn >= 0)
        setValue(0, sourceColumn, info.sourceDescription);
    if (nameColumn >= 0)
        setValue(0, nameColumn, info.nameDescription);
}

QVariant QReportDataTable::value(int row, int column) const
{
    const auto r = m_cells.constFind(row);
    return r == m_cells.constEnd() ? QVariant() : r->value(column);
}

QString QReportDataTable::asString(int row, int column) const
{
    const QVariant v = value(row, column);
    if (!v.isValid())
        return QString();
    if (v.type() == QVariant::Double)
        return QLocale::system().toString(v.toDouble(), 'g', 6);
    return v.canConvert<QString>() ? v.toString() : QString();
}

void QReportDataTable::setValue(int row, int col, const QVariant& value)
{
    if (!Q_ASSERTL(row >= 0 && col >= 0))
        return;
    m_rowCount = qMax(m_rowCount, row + 1);
    m_columnCount = qMax(m_columnCount, col + 1);
    m_cells[row][col] = value;
}

void QReportDataTable::setHeaderCounts(int rows, int columns)
{
    m_headerRowCount = qMax(0, rows);
    m_headerColumnCount = qMax(0, columns);
}

void QReportDataTable::sortByColumn(int column)
{
    if (column < 0 || column >= m_columnCount)
        return;
    QList<QPair<double, int>> numbered;
    QList<int> rest;
    for (int row = m_headerRowCount; row < m_rowCount; ++row) {
        const QVariant v = value(row, column);
        if (v.isValid())
            numbered << qMakePair(v.toDouble(), row);
        else
            rest << row;
    }
    std::stable_sort(numbered.begin(), numbered.end());
    QHash<int, QHash<int, QVariant>> cells;
    for (int row = 0; row < m_headerRowCount; ++row)
        if (m_cells.contains(row))
            cells.insert(row, m_cells.value(row));
    int to = m_headerRowCount;
    for (const auto& entry : numbered) {
        if (m_cells.contains(entry.second))
            cells.insert(to, m_cells.value(entry.second));
        ++to;
    }
    for (int row : rest) {
        if (m_cells.contains(row))
            cells.insert(to, m_cells.value(row));
        ++to;
    }
    m_cells = cells;
}

QString QReportDataTable::columnLabel(const QString& date, const QString& scale, bool groupedByTime)
{
    if (groupedByTime) {
        const int n = date.toInt();
        if (scale == QLatin1String("minute"))
            return twoDigits(n / 4) + QLatin1Char(':') + twoDigits((n * 15) % 60);
        if (scale == QLatin1String("hour"))
            return twoDigits(n) + QLatin1Char('-') + twoDigits(n + 1);
        if (scale == QLatin1String("weekday"))
            return QLocale().standaloneDayName(n, QLocale::LongFormat);
        if (scale == QLatin1String("month"))
            return QLocale().standaloneMonthName(n, QLocale::LongFormat);
        return date;
    }
    // A text without five numbers is shown as it came.
    const QStringList parts = date.split(QLatin1Char(':'));
    if (parts.size() != 5)
        return date;
    int numbers[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok, 10);
        if (!ok)
            return date;
    }
    const QDateTime at(
        QDate(numbers[0], numbers[1], numbers[2]), QTime(numbers[3], numbers[4], 0), Qt::LocalTime);
    if (!at.isValid())
        return date;
    if (scale == QLatin1String("minute"))
        return at.toString(QStringLiteral("yyyy.MM.dd hh:mm"));
    if (scale == QLatin1String("hour"))
        return at.toString(QStringLiteral("yyyy.MM.dd hh:00"));
    if (scale == QLatin1String("weekday") || scale == QLatin1String("day"))
        return at.toString(QStringLiteral("yyyy.MM.dd ddd"));
    if (scale == QLatin1String("month"))
        return at.toString(QStringLiteral("MMM yyyy.MM"));
    return date;
}

QReportDataTable::Record QReportDataTable::toRecord() const
{
    Record record;
    record.rowCount = m_rowCount;
    record.columnCount = m_columnCount;
    record.headerColumnCount = m_headerColumnCount;
    record.headerRowCount = m_headerRowCount;
    record.title = m_title;
    for (int row = 0; row < m_rowCount; ++row) {
        for (int column = 0; column < m_columnCount; ++column) {
            const QVariant v = value(row, column);
            Record::Cell cell;
            if (v.type() == QVariant::Double) {
                const double scaled = std::trunc(v.toDouble() * 10000.0);
                cell.kind = 1;
                // Out-of-range numbers would be undefined as integers.
                cell.number = std::isfinite(scaled) && std::fabs(scaled) < 9.2e18 ? qint64(scaled) : 0;
            } else if (v.type() == QVariant::String) {
                cell.kind = 2;
                cell.text = v.toString();
            }
            record.cells << cell;
        }
    }
    return record;
}

bool QReportDataTable::fromRecord(const Record& record)
{
    if (record.rowCount < 0 || record.columnCount < 0 || record.headerColumnCount < 0
        || record.headerRowCount < 0 || qint64(record.rowCount) * record.columnCount != record.cells.size())
        return false;
    *this = QReportDataTable();
    m_title = record.title;
    m_headerColumnCount = record.headerColumnCount;
    m_headerRowCount = record.headerRowCount;
    // A grid without cells holds no rows and no columns: a blob's billion rows of nothing would
    // otherwise be walked by every reader.
    const bool empty = record.rowCount == 0 || record.columnCount == 0;
    m_rowCount = empty ? 0 : record.rowCount;
    m_columnCount = empty ? 0 : record.columnCount;
    for (int i = 0; i < m_rowCount; ++i) {
        for (int j = 0; j < m_columnCount; ++j) {
            const Record::Cell& cell = record.cells.at(i * record.columnCount + j);
            if (cell.kind == 1)
                m_cells[i][j] = double(cell.number) / 10000.0;
            else if (cell.kind == 2)
                m_cells[i][j] = cell.text;
        }
    }
    return true;
}

void QGeneratedReport::clear()
{
    m_title.clear();
    m_tables.clear();
}

namespace {

qint64 stringSize(const QString& s) { return 4 + 2 * qint64(s.size()); }

} // namespace

QByteArray QGeneratedReport::toByteArray() const
{
    QList<QReportDataTable::Record> records;
    qint64 size = stringSize(m_title) + 4;
    for (const QReportDataTable& table : m_tables) {
        records << table.toRecord();
        const QReportDataTable::Record& r = records.last();
        size += 16 + stringSize(r.title) + 4;
        for (const auto& cell : r.cells)
            size += 12 + stringSize(cell.text);
    }
    if (size > std::numeric_limits<int>::max())
        return QByteArray();
    QBinIoWriter w(size);
    bool ok = w.write(m_title) && w.write(qint32(records.size()));
    for (const auto& r : records) {
        ok = ok && w.write(r.rowCount) && w.write(r.columnCount) && w.write(r.headerColumnCount)
            && w.write(r.headerRowCount) && w.write(r.title) && w.write(qint32(r.cells.size()));
        for (const auto& cell : r.cells)
            ok = ok && w.write(cell.kind) && w.write(cell.number) && w.write(cell.text);
    }
    return ok && w.remaining() == 0 ? w.bytes() : QByteArray();
}

bool QGeneratedReport::fromByteArray(const QByteArray& bytes)
{
    clear();
    QBinIoReader r(bytes);
    QString title;
    if (!qBinReadField(r, title))
        return true;
    m_title = title;
    qint32 count = 0;
    if (!qBinReadField(r, count))
        return true;
    QList<QReportDataTable::Record> records;
    bool damaged = false;
    for (qint32 t = 0; t < count; ++t) {
        QReportDataTable::Record record;
        qint32 cells = 0;
        if (!qBinReadField(r, record.rowCount) || !qBinReadField(r, record.columnCount)
            || !qBinReadField(r, record.headerColumnCount) || !qBinReadField(r, record.headerRowCount)
            || !qBinReadField(r, record.title) || !qBinReadField(r, cells))
            break;
        // Checked before anything is allocated: a record whose counts disagree, or whose cells
        // (16 bytes at least each) cannot fit in what is left, is a damaged record.
        if (cells < 0 || qint64(record.rowCount) * record.columnCount != cells
            || qint64(cells) * 16 > r.remaining()) {
            damaged = true;
            break;
        }
        bool whole = true;
        for (qint32 c = 0; c < cells && whole; ++c) {
            QReportDataTable::Record::Cell cell;
            whole
                = qBinReadField(r, cell.kind) && qBinReadField(r, cell.number) && qBinReadField(r, cell.text);
            if (whole)
                record.cells << cell;
        }
        if (!whole)
            break;
        records << record;
    }
    for (const auto& record : records) {
        QReportDataTable table;
        if (!table.fromRecord(record))
            return false;
        m_tables << table;
    }
    return !damaged;
}
