#pragma once

#include <QtCore/QBitArray>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QListWidget;

// The visible-columns choice of the server tree view: one check box per column name.
class QDvrListColumnDialog : public QDialog
{
    Q_OBJECT

public:
    QDvrListColumnDialog(
        const QBitArray& columnsMask, const QStringList& columnNames, QWidget* parent = nullptr);

    QBitArray columnsMask() const { return m_mask; }
    QListWidget* listWidget() const { return m_list; }

public slots:
    void accept() override;

private:
    QListWidget* m_list = nullptr;
    QBitArray m_mask;
};
