#pragma once

// Report definitions: a title and an ordered list of tables, each one ReportQuery of one device's
// report object. Stored in the engine settings group "Reports" of the connection:
//   reportCount, report<i>.title, report<i>.tableCount, report<i>.table<j>.table.<query keys>,
//   report<i>.table<j>.deviceId
// totals and sortColumn live in memory only: a loaded table has totals on and no sort column.

#include "report/qreportrecords.h"

#include <QtCore/QList>
#include <QtCore/QString>

class IfSettings;
class QGeneratedReport;
class QReportDataTable;
class QReportManager;
struct QReportTableInfo;

class QReportTable
{
public:
    QReportQueryReq m_req;

    const QString& deviceId() const { return m_deviceId; }
    void setDeviceId(const QString& id) { m_deviceId = id; }
    bool totals() const { return m_totals; }
    void setTotals(bool on) { m_totals = on; }
    int sortColumn() const { return m_sortColumn; }
    void setSortColumn(int column) { m_sortColumn = column; }
    const QReportQueryReq& request() const { return m_req; }
    void setRequest(const QReportQueryReq& req) { m_req = req; }

    bool load(IfSettings* group);
    bool save(IfSettings* group) const;

    // from and to: ms since the epoch; the range is sent as the local days that hold it.
    bool generate(QReportManager* manager, qint64 from, qint64 to, QReportDataTable& out) const;
    bool tableInfo(QReportManager* manager, QReportTableInfo& out) const;
    // The table info's title, or "Error loading table name!".
    QString name(QReportManager* manager) const;

    static QString scaleText(const QString& scale);
    // In the translation context "reports.xml".
    static QString translate(const QString& text);
    // Total, Minimum, Maximum and Average after the table's own columns.
    static void addTotals(QReportDataTable& table);

private:
    bool m_totals = true;
    int m_sortColumn = -1;
    QString m_deviceId;
};

class QReportDefinition
{
public:
    QString title;

    void addTable(const QReportTable& table) { m_tables.append(table); }
    bool removeTable(int index);
    bool moveTableUp(int index);
    bool moveTableDown(int index);
    // The empty table for an index outside the list.
    QReportTable& table(int index);
    const QReportTable& table(int index) const;
    QList<QReportTable> tables() const { return m_tables; }
    int tableCount() const { return m_tables.size(); }

    bool load(IfSettings* group);
    bool save(IfSettings* group) const;

    // On a failing table: false, with the title and the tables made before it in out.
    bool generate(QReportManager* manager, qint64 from, qint64 to, QGeneratedReport& out) const;

private:
    QList<QReportTable> m_tables;
    QReportTable m_empty;
};
