#include "qreportdefinition.h"

#include "interfaces/ifsettings.h"
#include "qsettingskeyio.h"

namespace {

void writeDate(QSettingsKeyWriter& w, const QString& name, const QReportDate& date)
{
    w.enter(name);
    w.write(QStringLiteral("year"), date.year);
    w.write(QStringLiteral("month"), date.month);
    w.write(QStringLiteral("day"), date.day);
    w.leave();
}

void readDate(QSettingsKeyReader& r, const QString& name, QReportDate& date)
{
    r.enter(name);
    date.year = r.readInt(QStringLiteral("year"));
    date.month = r.readInt(QStringLiteral("month"));
    date.day = r.readInt(QStringLiteral("day"));
    r.leave();
}

} // namespace

bool QReportTable::save(IfSettings* group) const
{
    QSettingsKeyWriter w(group, QStringLiteral("table"));
    w.write(QStringLiteral("reportId"), m_req.reportId);
    writeDate(w, QStringLiteral("date1"), m_req.date1);
    writeDate(w, QStringLiteral("date2"), m_req.date2);
    w.write(QStringLiteral("column"), m_req.column);
    w.write(QStringLiteral("groupByTime"), m_req.groupByTime);
    w.write(QStringLiteral("groupBySource"), m_req.groupBySource);
    w.write(QStringLiteral("groupByName"), m_req.groupByName);
    w.write(QStringLiteral("groupByDvr"), m_req.groupByDvr);
    w.write(QStringLiteral("scale"), m_req.scale);
    w.write(QStringLiteral("aggregateFunction"), m_req.aggregateFunction);
    w.write(QStringLiteral("dvrIds"), m_req.dvrIds);
    w.writeIntList(QStringLiteral("nameIds"), m_req.nameIds);
    if (group)
        group->setValue(QStringLiteral("deviceId"), m_deviceId);
    return true;
}

bool QReportTable::load(IfSettings* group)
{
    QSettingsKeyReader r(group, QStringLiteral("table"));
    m_req.reportId = r.readInt(QStringLiteral("reportId"));
    readDate(r, QStringLiteral("date1"), m_req.date1);
    readDate(r, QStringLiteral("date2"), m_req.date2);
    m_req.column = r.readInt(QStringLiteral("column"));
    m_req.groupByTime = r.readBool(QStringLiteral("groupByTime"));
    m_req.groupBySource = r.readBool(QStringLiteral("groupBySource"));
    m_req.groupByName = r.readBool(QStringLiteral("groupByName"));
    m_req.groupByDvr = r.readBool(QStringLiteral("groupByDvr"));
    m_req.scale = r.readString(QStringLiteral("scale"));
    m_req.aggregateFunction = r.readString(QStringLiteral("aggregateFunction"));
    m_req.dvrIds = r.readStringList(QStringLiteral("dvrIds"));
    r.readIntList(QStringLiteral("nameIds"), m_req.nameIds);
    m_deviceId = group ? group->value(QStringLiteral("deviceId"), QVariant()).toString() : QString();
    m_totals = true;
    m_sortColumn = -1;
    return true;
}

bool QReportDefinition::removeTable(int index)
{
    if (index < 0 || index >= m_tables.size())
        return false;
    m_tables.removeAt(index);
    return true;
}

bool QReportDefinition::moveTableUp(int index)
{
    if (index < 0 || index >= m_tables.size())
        return false;
    const QReportTable moved = m_tables.takeAt(index);
    m_tables.insert(qMax(index - 1, 0), moved);
    return true;
}

bool QReportDefinition::moveTableDown(int index)
{
    if (index < 0 || index >= m_tables.size())
        return false;
    const QReportTable moved = m_tables.takeAt(index);
    m_tables.insert(qMin(index + 1, m_tables.size()), moved);
    return true;
}

QReportTable& QReportDefinition::table(int index)
{
    if (index < 0 || index >= m_tables.size()) {
        m_empty = QReportTable();
        return m_empty;
    }
    return m_tables[index];
}

const QReportTable& QReportDefinition::table(int index) const
{
    return index < 0 || index >= m_tables.size() ? m_empty : m_tables.at(index);
}

bool QReportDefinition::save(IfSettings* group) const
{
    if (!group)
        return true;
    group->setValue(QStringLiteral("title"), title);
    group->setValue(QStringLiteral("tableCount"), m_tables.size());
    for (int j = 0; j < m_tables.size(); ++j) {
        IfSettings* sub = nullptr;
        if (!group->subgroup(QStringLiteral("table%1").arg(j), &sub) || !sub)
            continue;
        m_tables.at(j).save(sub);
        sub->sync();
        sub->release();
    }
    group->sync();
    return true;
}

bool QReportDefinition::load(IfSettings* group)
{
    m_tables.clear();
    if (!group)
        return true;
    title = group->value(QStringLiteral("title"), QVariant()).toString();
    const int count = storedSubgroupCount(group, QStringLiteral("tableCount"), QStringLiteral("table"));
    for (int j = 0; j < count; ++j) {
        QReportTable table;
        IfSettings* sub = nullptr;
        if (group->subgroup(QStringLiteral("table%1").arg(j), &sub) && sub) {
            table.load(sub);
            sub->release();
        }
        m_tables.append(table);
    }
    return true;
}
