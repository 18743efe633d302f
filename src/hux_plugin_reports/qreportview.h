#pragma once

// "ReportView": the last generated report, kept in the view's local settings under
// "generatedReportData"; generates a report from a stored definition for a range of days, and
// exports the report on screen as PDF, CSV or XLSX. The definitions are loaded at the first use;
// without any, sample definitions are made for the server that offers reports. Every command of its
// manager runs behind the view's own command dialog.

#include "qcontextdata.h"
#include "qpdftableprinter.h"
#include "qreportdatatable.h"
#include "qreportmanager.h"

#include <QtCore/QDateTime>
#include <QtCore/QUrl>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QCmdDialog;
class QMenu;
class QPushButton;
class QReportGenerateDialog;
class QTextBrowser;
class QToolButton;

class QReportView : public QWidget
{
    Q_OBJECT

public:
    // The dialogs and boxes of the view, replaceable (tests answer them without a screen).
    struct Prompts
    {
        std::function<int(QReportGenerateDialog&)> generate; // the dialog's result
        std::function<bool(QWidget*, QPdfPrintOptions&)> pdfOptions; // false: cancelled
        std::function<void(QWidget*, const QString&, const QString&)> information;
        std::function<void(QWidget*, const QString&, const QString&)> critical;
        std::function<bool(QWidget*, const QString&, const QString&)> question; // true: Yes
    };
    static void setPrompts(const Prompts& prompts);
    static void resetPrompts();
    // The clock of the generate dialog's first range; tests fix it.
    static void setClock(std::function<QDateTime()> clock);

    QReportView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QReportView() override;

    QReportManager& manager() { return m_manager; }
    const QGeneratedReport& report() const { return m_report; }
    // For tests: the report the exports write, without its display.
    void setReport(const QGeneratedReport& report) { m_report = report; }
    QTextBrowser* browser() const { return m_browser; }
    // The menu of the config button, as showMenu() opens it.
    QMenu* createMenu();
    // The device whose report object makes the sample reports.
    QString reportServer() const;

public slots:
    void generateReport();
    void showMenu();
    void exportToPdf();
    void exportToCsv();
    void exportToXlsx();
    void editReportList();
    void reportAnchorClicked(const QUrl& url);
    void setContents();
    void clearData();

private:
    bool ensureReportsLoaded();
    bool isAdmin() const;
    QString saveFileName(const QString& caption, const QString& filter, const QString& extension);
    void finishExport(bool ok, const QString& fileName, const QString& doneTitle, const QString& errorTitle,
        const QString& errorText, bool showError);

    HuxInterface* m_app;
    LocalSettingsInterface* m_localSettings;
    QReportManager m_manager;
    QGeneratedReport m_report;
    QCmdDialog* m_wait = nullptr;
    bool m_loaded = false;
    QToolButton* m_configButton = nullptr;
    QPushButton* m_generateButton = nullptr;
    QTextBrowser* m_browser = nullptr;
};
