#include "qdvrstoragebackuptask.h"

#include "qdvrstoragedatabase.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlRecord>

QDvrStorageBackupTask::QDvrStorageBackupTask(IfDatabaseConnection* connection)
    : m_connection(connection)
{
}

void QDvrStorageBackupTask::progress(const QString& text)
{
    if (m_connection)
        m_connection->progress(text, m_progress);
}

bool QDvrStorageBackupTask::failed(const QSqlQuery& query)
{
    m_ok = false;
    if (m_connection)
        m_connection->failed(query, QString::fromLatin1(QDvrStorageDatabase::LogSource));
    return false;
}

bool QDvrStorageBackupTask::cancelled()
{
    if (m_connection && m_connection->cancelled()) {
        m_ok = false;
        return true;
    }
    return false;
}

bool QDvrStorageBackupTask::backup(QSqlDatabase& source, QSqlDatabase& target)
{
    m_progress = 0;
    m_ok = true;
    backupTree(source, target);
    // A cancel seen in the tree step stops the list step too; the host asks again here.
    if (!cancelled())
        backupList(source, target);
    return m_ok;
}

bool QDvrStorageBackupTask::backupTree(QSqlDatabase& source, QSqlDatabase& target)
{
    progress(tr("Preparing DVR tree backup"));
    QSqlQuery rows(source);
    if (!rows.exec(QStringLiteral("SELECT * FROM dvrTree;"))) {
        failed(rows);
        m_progress += 50;
        progress(rows.lastError().text());
        return false;
    }
    if (cancelled())
        return false;
    QDvrStorageDatabase::createMissingTables(target, [this](const QSqlQuery& q) { failed(q); });
    QSqlQuery del(target);
    if (!del.prepare(QStringLiteral("DELETE FROM dvrTree;")))
        failed(del);
    if (!del.exec())
        failed(del);
    m_progress += 25;
    progress(tr("Starting DVR tree backup"));
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral("INSERT INTO dvrTree VALUES(?, ?);")))
        failed(insert);
    // The table holds one tree; a second row would be a stray copy.
    if (rows.next()) {
        insert.bindValue(0, rows.value(0));
        insert.bindValue(1, rows.value(1));
        if (!insert.exec())
            failed(insert);
    }
    m_progress += 25;
    progress(tr("DVR tree backed up"));
    return true;
}

bool QDvrStorageBackupTask::backupList(QSqlDatabase& source, QSqlDatabase& target)
{
    progress(tr("Preparing DVR list backup"));
    QSqlQuery rows(source);
    if (!rows.exec(QStringLiteral("SELECT * FROM dvrList;"))) {
        failed(rows);
        m_progress += 50;
        progress(rows.lastError().text());
        return false;
    }
    if (cancelled())
        return false;
    QDvrStorageDatabase::createMissingTables(target, [this](const QSqlQuery& q) { failed(q); });
    QSqlQuery del(target);
    if (!del.prepare(QStringLiteral("DELETE FROM dvrList WHERE id = :id;")))
        failed(del);
    while (rows.next()) {
        if (cancelled())
            return false;
        del.bindValue(QStringLiteral(":id"), rows.value(0));
        if (!del.exec())
            failed(del);
    }
    m_progress += 25;
    progress(tr("Starting DVR list backup"));
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO dvrList VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);")))
        failed(insert);
    constexpr int Columns = 18;
    // From the last row to the first.
    for (bool more = rows.last(); more; more = rows.previous()) {
        if (cancelled())
            break;
        for (int i = 0; i < Columns; ++i)
            insert.bindValue(i, rows.value(i));
        if (!insert.exec())
            failed(insert);
    }
    m_progress += 25;
    progress(tr("DVR list backed up"));
    return true;
}
