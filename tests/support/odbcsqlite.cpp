#include "odbcsqlite.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

namespace {

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray quoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return "'" + out.toUtf8() + "'";
}

} // namespace

bool OdbcSqliteDatabase::available(QString* why)
{
    QString missing;
    if (!QFileInfo::exists(QLatin1String(DriverPath)))
        missing = QStringLiteral("libsqliteodbc");
    else if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        missing = QStringLiteral("sqlite3");
    else if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libodbc.so.2")))
        missing = QStringLiteral("unixodbc");
    if (why)
        *why = missing.isEmpty() ? QString() : missing + QStringLiteral(" not installed");
    return missing.isEmpty();
}

OdbcSqliteDatabase::OdbcSqliteDatabase()
{
    m_hadSysIni = qEnvironmentVariableIsSet("ODBCSYSINI");
    m_oldSysIni = qgetenv("ODBCSYSINI");
    m_hadIni = qEnvironmentVariableIsSet("ODBCINI");
    m_oldIni = qgetenv("ODBCINI");
}

OdbcSqliteDatabase::~OdbcSqliteDatabase()
{
    if (m_hadSysIni)
        qputenv("ODBCSYSINI", m_oldSysIni);
    else
        qunsetenv("ODBCSYSINI");
    if (m_hadIni)
        qputenv("ODBCINI", m_oldIni);
    else
        qunsetenv("ODBCINI");
}

QString OdbcSqliteDatabase::connectionString() const
{
    return QStringLiteral("DRIVER={SQLite3};Database=") + m_file;
}

// The driver manager keeps what it read of the ini files for the process, so the folder and its data
// source are made once per process and each database takes over the one file the data source names.
const QTemporaryDir& OdbcSqliteDatabase::sharedFolder()
{
    static QTemporaryDir dir;
    return dir;
}

bool OdbcSqliteDatabase::create()
{
    const QTemporaryDir& dir = sharedFolder();
    if (!dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_file = dir.filePath(QStringLiteral("monitoring.db"));
    QFile::remove(m_file);
    const QByteArray odbcinst = QByteArray("[SQLite3]\nDescription=SQLite3 ODBC driver\nDriver=") + DriverPath
        + "\nSetup=" + DriverPath + "\nThreading=2\n";
    const QByteArray odbc = "[" + dsn().toUtf8() + "]\nDriver=SQLite3\nDatabase=" + m_file.toUtf8() + "\n";
    if (!writeFile(dir.filePath(QStringLiteral("odbcinst.ini")), odbcinst)
        || !writeFile(dir.filePath(QStringLiteral("odbc.ini")), odbc)) {
        m_error = QStringLiteral("cannot write the ODBC files");
        return false;
    }
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
    qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());

    QByteArray columns = "pml_id INTEGER, pml_dt DATETIME, pml_cameras TEXT, pml_operations TEXT";
    for (int i = 1; i <= 10; ++i)
        columns += ", pml_P" + QByteArray::number(i) + "v TEXT";
    for (int i = 11; i <= 15; ++i)
        columns += ", pml_P" + QByteArray::number(i) + "d NUMERIC";
    return sqlite("CREATE TABLE pelk_monitoring_log (" + columns
        + ");\n"
          "CREATE TABLE pelk_monitoring_column_names (pmcn_pml_name TEXT, pmcn_name TEXT);\n");
}

bool OdbcSqliteDatabase::sqlite(const QByteArray& sql, QByteArray* output)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), m_file });
    if (!process.waitForStarted(30000)) {
        m_error = QStringLiteral("sqlite3 did not start");
        return false;
    }
    process.write(sql);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        m_error = QStringLiteral("sqlite3 did not finish");
        return false;
    }
    const QByteArray errors = process.readAllStandardError();
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitCode() != 0 || !errors.isEmpty()) {
        m_error = QString::fromUtf8(errors);
        return false;
    }
    return true;
}

QByteArray OdbcSqliteDatabase::insertRow(int id, const QString& time, const QString& cameras, const QString& operation,
    const QStringList& texts, const QStringList& decimalLiterals)
{
    QByteArray sql = "INSERT INTO pelk_monitoring_log VALUES (" + QByteArray::number(id) + ", " + quoted(time) + ", "
        + quoted(cameras) + ", " + quoted(operation);
    for (int i = 0; i < 10; ++i)
        sql += ", " + (i < texts.size() ? quoted(texts.at(i)) : QByteArray("''"));
    for (int i = 0; i < 5; ++i)
        sql += ", " + (i < decimalLiterals.size() ? decimalLiterals.at(i).toUtf8() : QByteArray("0"));
    return sql + ");\n";
}
