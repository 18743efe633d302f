#pragma once

// The editors of the report view's definitions, working in place on its manager's list: the list of
// reports ("Report list") and, per report, its ordered tables ("Edit tables"). Neither has OK or
// Cancel: every button acts at once, and the report view saves when the list editor closes.

#include <QtWidgets/QDialog>

#include <functional>

class HuxInterface;
class QListWidget;
class QPushButton;
class QReportManager;

class QReportListEditDialog : public QDialog
{
    Q_OBJECT

public:
    QReportListEditDialog(HuxInterface* app, QReportManager* manager, QWidget* parent = nullptr);

    QListWidget* reportList() const { return m_list; }

    // The questions and the name prompt, replaceable (tests answer them without a screen); the
    // table editor is run through editTables.
    struct Prompts
    {
        std::function<bool(QWidget*, const QString& title, const QString& text)> question; // true: Yes
        std::function<bool(QWidget*, QString& name)> reportName; // false: cancelled
        std::function<void(QDialog&)> run; // runs a dialog modally
    };
    static void setPrompts(const Prompts& prompts);
    static void resetPrompts();
    static const Prompts& prompts();

public slots:
    void deleteReport();
    void addReport();
    void editReport();

private:
    void refresh();

    HuxInterface* m_app;
    QReportManager* m_manager;
    QListWidget* m_list = nullptr;
};

class QReportEditDialog : public QDialog
{
    Q_OBJECT

public:
    QReportEditDialog(HuxInterface* app, QReportManager* manager, int report, QWidget* parent = nullptr);

    QListWidget* tableList() const { return m_list; }

public slots:
    void upTable();
    void downTable();
    void deleteTable();
    void editTable();
    void addTable();

private:
    void refresh();
    bool validRow() const;

    HuxInterface* m_app;
    QReportManager* m_manager;
    int m_report;
    QListWidget* m_list = nullptr;
};
