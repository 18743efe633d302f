#pragma once

// "ReportView": the last generated report, kept in a file of its own beside the local settings
// (QReportStore; older versions kept it in the settings under "generatedReportData") and laid out a
// part at a time (QReportLayout); a stored report larger than SyncReadBytes is read off the GUI
// thread, and one still kept in the settings is moved into its file off it. Generates a report from a stored definition for a range of days, and
// exports the report on screen as PDF, CSV or XLSX. The definitions are loaded at the first use;
// without any, sample definitions are made for the server that offers reports. Every command of its
// manager runs behind the view's own command dialog.

#include "qcontextdata.h"
#include "qpdftableprinter.h"
#include "qreportdatatable.h"
#include "qreportmanager.h"
#include "qreportstore.h"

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
class QReportLayout;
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
    // A stored report up to this size is read and shown at once; a larger one is read on a thread
    // of its own while the view says it is loading.
    static constexpr qint64 SyncReadBytes = 1024 * 1024;

    QReportView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QReportView() override;

    QReportManager& manager() { return m_manager; }
    const QGeneratedReport& report() const { return m_report; }
    // For tests: the report the exports write, without its display.
    void setReport(const QGeneratedReport& report) { m_report = report; }
    QTextBrowser* browser() const { return m_browser; }
    // Lays the report on screen out a part at a time.
    QReportLayout* reportLayout() const { return m_layout; }
    // A stored report is being read off the GUI thread.
    bool isLoading() const { return m_loading; }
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

signals:
    // The stored report was read (and its layout begun), or found missing or unreadable.
    void contentsLoaded();

private:
    void showReport();
    void showLink();
    void widenToReport();
    bool ensureReportsLoaded();
    bool isAdmin() const;
    QString saveFileName(const QString& caption, const QString& filter, const QString& extension);
    void finishExport(bool ok, const QString& fileName, const QString& doneTitle, const QString& errorTitle,
        const QString& errorText, bool showError);

    HuxInterface* m_app;
    LocalSettingsInterface* m_localSettings;
    QReportManager m_manager;
    QGeneratedReport m_report;
    QReportStore m_store;
    QReportLayout* m_layout = nullptr;
    bool m_loading = false;
    // Which read is current: a read that ends after a newer one began is dropped.
    int m_read = 0;
    QCmdDialog* m_wait = nullptr;
    bool m_loaded = false;
    QToolButton* m_configButton = nullptr;
    QPushButton* m_generateButton = nullptr;
    QTextBrowser* m_browser = nullptr;
};
