#pragma once

#include <QtWidgets/QDialog>

class QLineEdit;

// The ODBC source name or connection string the engine uses; the text goes to the engine unchanged.
class QTronvelDatabaseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QTronvelDatabaseDialog(const QString& database, QWidget* parent = nullptr);
    QString database() const { return m_database; }

public slots:
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
    QString m_database;
};
