#pragma once

#include <QtWidgets/QDialog>

class QComboBox;
class QDvrAlarmManager;
class QPlainTextEdit;

// Picks the status (never one of the reserved ids 0 to 2) and the comment with which an alarm is
// handled. OK without a selected status rejects; the caller sends the handling itself.
class QDvrAlarmStatusDialog : public QDialog
{
    Q_OBJECT

public:
    QDvrAlarmStatusDialog(
        QDvrAlarmManager* manager, const QString& comment, int status, QWidget* parent = nullptr);

    int status() const { return m_status; }
    QString comment() const { return m_comment; }
    QComboBox* statusBox() const { return m_statusBox; }
    QPlainTextEdit* messageEdit() const { return m_messageEdit; }

    void accept() override;

private:
    QDvrAlarmManager* m_alarmManager = nullptr;
    QString m_comment;
    int m_status = 0;
    QComboBox* m_statusBox = nullptr;
    QPlainTextEdit* m_messageEdit = nullptr;
};
