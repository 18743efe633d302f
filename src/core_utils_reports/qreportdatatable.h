#pragma once

// A generated report: its title and its tables, each a sparse grid of numbers (doubles) and labels
// (texts) with leading label columns and one header row; stored as one blob in the view settings.

#include "report/qreportrecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

// What a table needs of its device's report object before it is built.
struct QReportTableInfo
{
    int divisor = 0;
    QString title;
    QString nameDescription;
    QString sourceDescription;
    QHash<qint32, QString> names;
    QHash<QString, QString> dvrNames;
};

class QReportDataTable
{
public:
    QReportDataTable() = default;
    // The reply's cells as rows (dvr, source, name) and columns (buckets) in order of first
    // appearance; a later cell of the same row and bucket wins.
    QReportDataTable(
        const QList<QReportCell>& cells, const QReportQueryReq& req, const QReportTableInfo& info);

    QVariant value(int row, int column) const;
    // Empty for an empty cell; a double in the system locale, 'g' with 6 digits.
    QString asString(int row, int column) const;
    // Negative coordinates are refused with a warning.
    void setValue(int row, int column, const QVariant& value);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    int headerRowCount() const { return m_headerRowCount; }
    int headerColumnCount() const { return m_headerColumnCount; }
    void setHeaderCounts(int rows, int columns);

    // Data rows with a number in the column first, by that number (ties keep their order).
    void sortByColumn(int column);

    static QString columnLabel(const QString& date, const QString& scale, bool groupedByTime);

    // The stored record: counts, title and every cell as kind (0 empty, 1 number ×10000, 2 text).
    struct Record
    {
        qint32 rowCount = 0;
        qint32 columnCount = 0;
        qint32 headerColumnCount = 0;
        qint32 headerRowCount = 0;
        QString title;
        struct Cell
        {
            qint32 kind = 0;
            qint64 number = 0;
            QString text;
        };
        QList<Cell> cells;
    };
    Record toRecord() const;
    bool fromRecord(const Record& record);

private:
    QString m_title;
    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_headerColumnCount = 0;
    int m_headerRowCount = 0;
    QHash<int, QHash<int, QVariant>> m_cells;
};

class QGeneratedReport
{
public:
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QList<QReportDataTable> tables() const { return m_tables; }
    void addTable(const QReportDataTable& table) { m_tables.append(table); }
    int tableCount() const { return m_tables.size(); }
    const QReportDataTable& tableAt(int index) const { return m_tables.at(index); }
    void clear();

    // Empty when a write does not fit the precomputed size.
    QByteArray toByteArray() const;
    // Keeps what could be read of a cut blob; false only for a table record read whole but
    // inconsistent (the tables before it stay).
    bool fromByteArray(const QByteArray& bytes);

private:
    QString m_title;
    QList<QReportDataTable> m_tables;
};

// The local day of the instant, or the next day when it is not local midnight.
QReportDate reportDate(qint64 ms);
