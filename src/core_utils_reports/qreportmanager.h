#pragma once

// The report view's client of the servers' report objects: sends the report commands to
// "object.reports..<device id>", keeps their answers per device for its lifetime, holds the list of
// report definitions and generates them. GUI thread only; every call returns when its commands are
// done, waiting through the waiter set, or through a command dialog of its own (never by blocking
// the GUI thread), with a limit of 300000 ms.

#include "qreportdefinition.h"

#include "report/qreportrecords.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

class IfApp;
class IfCmd;
class IfCmdWait;
class QGeneratedReport;

struct QReportDeviceCache
{
    QHash<QString, QString> dvrNames;
    QMap<qint32, QReportInfo> infos;
    QMap<qint32, QReportGetConfigRes> configs;
};

class QReportManager
{
public:
    static constexpr int DefaultTimeoutMs = 300000;

    explicit QReportManager(IfApp* app);

    IfApp* app() const { return m_app; }
    void setWaiter(IfCmdWait* waiter) { m_waiter = waiter; }
    // The limit of the manager's own wait; tests shorten it.
    void setTimeout(int ms) { m_timeoutMs = ms; }

    int count() const { return m_reports.size(); }
    // The empty report for an index outside the list.
    QReportDefinition& report(int index);
    QList<QReportDefinition> reports() const { return m_reports; }
    void addReport(const QReportDefinition& report) { m_reports.append(report); }
    bool removeReport(int index);
    void setReports(const QList<QReportDefinition>& reports) { m_reports = reports; }
    // The engine settings group "Reports" of the connection.
    bool load();
    bool save();

    // Sends one command to the device's report object and waits; true on success.
    bool execute(const QString& deviceId, IfCmd* cmd);
    bool dvrNames(const QString& deviceId, QHash<QString, QString>& out);
    bool reportInfo(const QString& deviceId, qint32 reportId, QReportInfo& out);
    bool reportConfig(const QString& deviceId, qint32 reportId, QReportGetConfigRes& out);
    // The server list's name; for "centralServer" its device's name. Empty when neither knows it.
    QString dvrName(const QString& deviceId) const;

    bool generate(int index, qint64 from, qint64 to, QGeneratedReport& out);
    // Replaces the list with one definition per report type and column of the device.
    bool createSampleReports(const QString& deviceId);

private:
    bool wait(IfCmd* cmd);

    IfApp* m_app;
    IfCmdWait* m_waiter = nullptr;
    int m_timeoutMs = DefaultTimeoutMs;
    QList<QReportDefinition> m_reports;
    QHash<QString, QString> m_dvrList;
    QHash<QString, QReportDeviceCache> m_cache;
    QReportDefinition m_empty;
};
