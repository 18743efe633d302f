#pragma once

#include "ifdatabase.h"

#include <QtCore/QCoreApplication>

// Copies the server tree and the server list from one database into another for the host, telling
// it each step (0, 25, 50, 50, 75, 100 for a complete run). A failed statement is reported to the host
// and the copy goes on; nothing is rolled back. Rows of the target that the source lacks stay.
class QDvrStorageBackupTask final : public IfDatabaseBackupTask
{
    Q_DECLARE_TR_FUNCTIONS(QDvrStorageBackupTask)

public:
    explicit QDvrStorageBackupTask(IfDatabaseConnection* connection);
    ~QDvrStorageBackupTask() override = default;

    bool backup(QSqlDatabase& source, QSqlDatabase& target) override;
    bool isWanted() const override { return true; }
    void release() override { delete this; }

private:
    bool backupTree(QSqlDatabase& source, QSqlDatabase& target);
    bool backupList(QSqlDatabase& source, QSqlDatabase& target);
    void progress(const QString& text);
    // Reports a failed statement; always false.
    bool failed(const QSqlQuery& query);
    bool cancelled();

    IfDatabaseConnection* const m_connection; // not owned
    int m_progress = 0;
    bool m_ok = true;
};
