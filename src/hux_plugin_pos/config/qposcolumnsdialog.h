#pragma once

#include "pos/qposrecords.h"

#include <QtWidgets/QDialog>

class QLineEdit;

// "POS Column Names": the captions of the four value and four data columns of an event.
class QPosColumnsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QPosColumnsDialog(const QPosColumnNames& names, QWidget* parent = nullptr);
    QPosColumnNames columnNames() const { return m_names; }

public slots:
    void accept() override;

private:
    QPosColumnNames m_names;
    QLineEdit* m_edits[8] = {};
};

// "POS Event Types": one editable row per event type name, and the number of types.
class QPosEventTypesConfigView : public QDialog
{
    Q_OBJECT

public:
    explicit QPosEventTypesConfigView(const QStringList& names, QWidget* parent = nullptr);
    QStringList names() const;

public slots:
    void changeCount();
    void accept() override;

private:
    class QTableWidget* m_table = nullptr;
};
