#include "qtronvelconnection.h"

#include "ifapplog.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlError>

#include <dlfcn.h>

QTronvelConnector::QTronvelConnector(int loginTimeoutSec)
    : m_loginTimeoutSec(loginTimeoutSec > 0 ? loginTimeoutSec : DefaultLoginTimeoutSec)
{
    // Drivers load unixODBC's configuration library around each connection and unload it again,
    // while what it read stays referenced for the process; held resident, that stays valid memory.
    static void* const resident = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    (void)resident;
}

QTronvelConnector::~QTronvelConnector() = default;

bool QTronvelConnector::open(QSqlDatabase& database, QString* error)
{
    database.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(m_loginTimeoutSec));
    if (database.open())
        return true;
    if (error)
        *error = database.lastError().text();
    return false;
}

QTronvelConnection::QTronvelConnection(
    QTronvelConnector* connector, const QString& connectionName, const QString& databaseName)
    : m_connector(connector)
    , m_name(connectionName)
{
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QODBC3"), m_name);
    m_database.setDatabaseName(databaseName);
}

QTronvelConnection::~QTronvelConnection()
{
    close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool QTronvelConnection::open(QString* error)
{
    if (!m_connector->open(m_database, error))
        return false;
    m_dialect = QTronvelSqlDialect::of(m_database);
    return true;
}

void QTronvelConnection::close()
{
    if (m_database.isOpen())
        m_database.close();
}

QString qTronvelMaskSecrets(const QString& text, const QString& databaseName)
{
    static const QRegularExpression pwd(QStringLiteral("(PWD\\s*=\\s*)(\\{[^}]*\\}?|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList secrets;
    for (auto it = pwd.globalMatch(databaseName); it.hasNext();) {
        QString value = it.next().captured(2).trimmed();
        if (value.startsWith(QLatin1Char('{')))
            value = value.mid(1, value.endsWith(QLatin1Char('}')) ? value.size() - 2 : -1);
        if (!value.isEmpty())
            secrets << value;
    }
    QString out = text;
    out.replace(pwd, QStringLiteral("\\1***"));
    for (const QString& secret : secrets)
        out.replace(secret, QStringLiteral("***"));
    return out;
}

namespace {

const QString kSource = QStringLiteral("TronvelDatabase");
const QString kCategory = QStringLiteral("Core");

} // namespace

void QTronvelLog::info(const QString& text) const
{
    if (m_log)
        m_log->info(qTronvelMaskSecrets(text, m_databaseName), kSource, kCategory);
}

void QTronvelLog::warning(const QString& text) const
{
    if (m_log)
        m_log->warning(qTronvelMaskSecrets(text, m_databaseName), kSource, kCategory);
}

QString QTronvelLog::sqlError(const QString& statement, const QString& driverText)
{
    // A statement of many operations may be long; its start tells what failed.
    const QString shown = statement.size() > MaxLoggedStatement
        ? statement.left(MaxLoggedStatement) + QStringLiteral("...")
        : statement;
    return QStringLiteral("SQL ERROR\r\n") + shown + QStringLiteral("\r\n") + driverText;
}
