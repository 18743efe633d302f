#pragma once

#include <QtGui/QTextDocument>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class QFindDialogClass;
class QReplaceDialogClass;
}

// The search request of the script text edit: the text and options are taken only at a "Find"
// press, and the dialog stays open so that further presses walk through the text.
class QFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QFindDialog(QWidget* parent = nullptr);
    ~QFindDialog() override;

    QTextDocument::FindFlags findFlags() const;
    Ui::QFindDialogClass* form() const { return m_ui.get(); }

    QString findString;

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::QFindDialogClass> m_ui;
};

// The find and replace request; each "Replace" press replaces the next match.
class QReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QReplaceDialog(QWidget* parent = nullptr);
    ~QReplaceDialog() override;

    QTextDocument::FindFlags findFlags() const;
    Ui::QReplaceDialogClass* form() const { return m_ui.get(); }

    QString findString;
    QString replaceString;

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::QReplaceDialogClass> m_ui;
};
