#pragma once

// Picks a report definition and a range of days: yesterday 00:00:00 to today 23:59:59 at first.

#include "qreportdefinition.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

class QComboBox;
class QDateEdit;

class QReportGenerateDialog : public QDialog
{
    Q_OBJECT

public:
    QReportGenerateDialog(const QList<QReportDefinition>& reports, QWidget* parent, const QDateTime& now);

    // -1 without definitions.
    int reportIndex() const;
    // Local times, in ms since the epoch.
    qint64 fromTime() const;
    qint64 toTime() const;

    QComboBox* reportComboBox() const { return m_reportComboBox; }
    QDateEdit* fromEdit() const { return m_dateEdit1; }
    QDateEdit* toEdit() const { return m_dateEdit2; }

private:
    QComboBox* m_reportComboBox = nullptr;
    QDateEdit* m_dateEdit1 = nullptr;
    QDateEdit* m_dateEdit2 = nullptr;
};
