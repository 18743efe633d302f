#include "qreportview.h"

#include "qreportexport.h"
#include "qreportgeneratedialog.h"
#include "qreportlisteditdialogs.h"
#include "qreportlayout.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qmodalloops.h"
#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "qhuxutils.h"
#include "report/qreportmessages.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

QReportView::Prompts defaultPrompts()
{
    QReportView::Prompts p;
    p.generate = [](QReportGenerateDialog& dialog) { return QModalLoops::execDialog(&dialog); };
    p.pdfOptions = [](QWidget* parent, QPdfPrintOptions& options) {
        QPdfPrintOptionsDialog dialog(parent, options);
        if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
            return false;
        options = dialog.options();
        return true;
    };
    p.information = [](QWidget* parent, const QString& title, const QString& text) {
        QHuxUtils::showMessage(QMessageBox::Information, parent, title, text);
    };
    p.critical = [](QWidget* parent, const QString& title, const QString& text) {
        QHuxUtils::showMessage(QMessageBox::Critical, parent, title, text, QMessageBox::Ok);
    };
    p.question = [](QWidget* parent, const QString& title, const QString& text) {
        return QHuxUtils::showMessage(QMessageBox::Question, parent, title, text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            == QMessageBox::Yes;
    };
    return p;
}

QReportView::Prompts& prompts()
{
    static QReportView::Prompts p = defaultPrompts();
    return p;
}

std::function<QDateTime()>& viewClock()
{
    static std::function<QDateTime()> c;
    return c;
}

// The wait cursor for as long as it lives.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void QReportView::setPrompts(const Prompts& p)
{
    const Prompts defaults = defaultPrompts();
    Prompts& current = prompts();
    current.generate = p.generate ? p.generate : defaults.generate;
    current.pdfOptions = p.pdfOptions ? p.pdfOptions : defaults.pdfOptions;
    current.information = p.information ? p.information : defaults.information;
    current.critical = p.critical ? p.critical : defaults.critical;
    current.question = p.question ? p.question : defaults.question;
}

void QReportView::resetPrompts() { prompts() = defaultPrompts(); }

void QReportView::setClock(std::function<QDateTime()> c) { viewClock() = std::move(c); }

QReportView::QReportView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_localSettings(localSettings)
    , m_manager(app ? app->core() : nullptr)
    , m_store(localSettings)
{
    Q_UNUSED(name)
    setObjectName(QStringLiteral("QReportView"));
    auto* layout = new QVBoxLayout(this);
    auto* control = new QWidget(this);
    control->setObjectName(QStringLiteral("controlWidget"));
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    m_configButton = new QToolButton(control);
    m_configButton->setObjectName(QStringLiteral("configButton"));
    m_configButton->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    m_configButton->setText(QStringLiteral("..."));
    m_configButton->setAutoRaise(false);
    row->addWidget(m_configButton);
    row->addStretch();
    m_generateButton
        = new QPushButton(QIcon(QStringLiteral(":/icons/reports.png")), tr("Generate report"), control);
    m_generateButton->setObjectName(QStringLiteral("generateButton"));
    row->addWidget(m_generateButton);
    layout->addWidget(control);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("reportBrowser"));
    m_browser->setOpenLinks(false);
    layout->addWidget(m_browser);
    m_layout = new QReportLayout(this);
    connect(m_layout, &QReportLayout::partLaidOut, this, &QReportView::widenToReport);
    connect(m_generateButton, &QPushButton::clicked, this, &QReportView::generateReport);
    connect(m_configButton, &QToolButton::clicked, this, &QReportView::showMenu);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &QReportView::reportAnchorClicked);

    delete globalSettings;
    m_wait = new QCmdDialog(this, app ? app->log() : nullptr);
    m_manager.setWaiter(m_wait);
    if (m_localSettings)
        m_localSettings->setParent(this);
    m_browser->setHtml(QStringLiteral("<p align=center><font size=12 face=arial color=#555555><br><br>")
        + tr("Loading contents...") + QStringLiteral("</font></p>"));
    QTimer::singleShot(100, this, &QReportView::setContents);
}

QReportView::~QReportView() = default;

bool QReportView::isAdmin() const { return m_app && m_app->admin() && m_app->admin()->isLoggedIn(); }

void QReportView::setContents()
{
    m_layout->stop();
    const int read = ++m_read;
    m_loading = false;
    // A report an older version kept in the settings goes into its file on the stores' thread (tens
    // of megabytes written and synced held the GUI thread at the start); it is shown from the blob
    // meanwhile, and its key is emptied only once the file is whole.
    const QByteArray legacy = m_store.legacyBlob();
    const QString file = legacy.isEmpty() ? m_store.storedFile() : QString();
    if (!legacy.isEmpty()) {
        m_store.writeLater([legacy] { return legacy; }, this);
    } else if (file.isEmpty()) {
        showLink();
        emit contentsLoaded();
        return;
    }
    if ((legacy.isEmpty() ? QFileInfo(file).size() : legacy.size()) <= SyncReadBytes) {
        const QByteArray blob = legacy.isEmpty() ? QReportStore::read(file) : legacy;
        m_report.clear();
        if (!blob.isEmpty() && m_report.fromByteArray(blob))
            showReport();
        else
            showLink();
        emit contentsLoaded();
        return;
    }
    // Read on a thread of its own: tens of megabytes would hold the GUI thread at every start.
    m_loading = true;
    m_browser->setLineWrapMode(QTextEdit::WidgetWidth);
    m_browser->setHtml(QStringLiteral("<p align=center><font size=12 face=arial color=#555555><br><br>")
        + tr("Loading contents...") + QStringLiteral("</font></p>"));
    auto loaded = std::make_shared<QGeneratedReport>();
    auto ok = std::make_shared<bool>(false);
    QThread* thread = QThread::create([file, legacy, loaded, ok] {
        const QByteArray blob = legacy.isEmpty() ? QReportStore::read(file) : legacy;
        *ok = !blob.isEmpty() && loaded->fromByteArray(blob);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Gone with the view: the thread then ends on its own and nothing is shown.
    connect(thread, &QThread::finished, this, [this, read, loaded, ok] {
        if (read != m_read)
            return;
        m_loading = false;
        m_report = *loaded;
        if (*ok)
            showReport();
        else
            showLink();
        emit contentsLoaded();
    });
    thread->start();
}

void QReportView::showReport()
{
    m_browser->setLineWrapMode(QTextEdit::FixedPixelWidth);
    auto* document = new QTextDocument(m_browser);
    m_layout->start(document, m_report, 100);
    m_browser->setDocument(document);
    widenToReport();
}

void QReportView::widenToReport()
{
    if (m_browser->lineWrapMode() == QTextEdit::FixedPixelWidth && m_layout->width() > m_browser->lineWrapColumnOrWidth())
        m_browser->setLineWrapColumnOrWidth(m_layout->width());
}

void QReportView::showLink()
{
    m_browser->setLineWrapMode(QTextEdit::WidgetWidth);
    m_browser->setHtml(
        QStringLiteral("<table width=100% cellpadding=300><tr><td align=center valign=middle><a "
                       "href='generateReport'><font size=12 face=arial color=#555555>")
        + tr("Generate report...") + QStringLiteral("</font></a></td></tr></table>"));
}

QString QReportView::reportServer() const
{
    const QString central = QStringLiteral("centralServer");
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    if (!devices || devices->isDeviceEnabled(central))
        return central;
    for (const QString& id : devices->enabledDevices()) {
        if (!devices->isDeviceEnabled(id))
            continue;
        IfDeviceInfo* info = nullptr;
        if (!devices->device(id, &info) || !info)
            continue;
        const QStringList objects = info->allObjects(false);
        const bool offers = objects.contains(QString::fromLatin1(kReportsObject))
            || objects.contains(info->configItemObject(QString::fromLatin1(kReportsObject)));
        info->release();
        if (offers)
            return id;
    }
    return central;
}

bool QReportView::ensureReportsLoaded()
{
    if (m_loaded)
        return true;
    m_manager.load();
    if (m_manager.count() == 0)
        m_manager.createSampleReports(reportServer());
    m_loaded = true;
    return true;
}

void QReportView::generateReport()
{
    if (!ensureReportsLoaded())
        return;
    // On the heap, and the view checked after it: the view's deletion during the dialog's loop
    // takes the dialog with it.
    const QPointer<QReportView> self(this);
    const QPointer<QReportGenerateDialog> dialog = new QReportGenerateDialog(
        m_manager.reports(), this, viewClock() ? viewClock()() : QDateTime::currentDateTime());
    const int answer = prompts().generate(*dialog);
    if (!self || !dialog)
        return;
    const int index = dialog->reportIndex();
    const qint64 from = dialog->fromTime();
    const qint64 to = dialog->toTime();
    delete dialog.data();
    if (answer != QDialog::Accepted)
        return;
    m_layout->stop();
    // A read of the stored report still running shows nothing once this one is made.
    ++m_read;
    m_loading = false;
    m_report.clear();
    m_browser->clear();
    bool ok = false;
    {
        BusyCursor busy;
        ok = index >= 0 && index < m_manager.count() && m_manager.generate(index, from, to, m_report);
    }
    if (ok) {
        m_browser->setLineWrapColumnOrWidth(0);
        showReport();
        // Made and written off the GUI thread: a report of 100,000 rows took it for seconds.
        m_store.writeLater([report = m_report] { return report.toByteArray(); }, this);
        prompts().information(this, tr("Reports"), tr("Report has been created successfully!"));
    } else {
        m_browser->clear();
        prompts().information(this, tr("Reports"), tr("Report generation failed!"));
    }
}

void QReportView::reportAnchorClicked(const QUrl&) { generateReport(); }

void QReportView::clearData()
{
    m_store.clear();
    setContents();
}

QMenu* QReportView::createMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(tr("Export to PDF file..."), this, &QReportView::exportToPdf);
    menu->addAction(tr("Export to CSV file..."), this, &QReportView::exportToCsv);
    menu->addAction(tr("Export to XLSX file..."), this, &QReportView::exportToXlsx);
    menu->addSeparator();
    menu->addAction(tr("Clear data..."), this, &QReportView::clearData);
    if (isAdmin()) {
        menu->addSeparator();
        menu->addAction(tr("Edit reports..."), this, &QReportView::editReportList);
    }
    return menu;
}

void QReportView::showMenu()
{
    QMenu* menu = createMenu();
    QModalLoops::execMenu(menu, QCursor::pos());
    menu->deleteLater();
}

void QReportView::editReportList()
{
    if (!ensureReportsLoaded())
        return;
    QReportListEditDialog dialog(m_app, &m_manager, this);
    QReportListEditDialog::prompts().run(dialog);
    // Closing the list, however it closes, is the only save.
    m_manager.save();
}

QString QReportView::saveFileName(const QString& caption, const QString& filter, const QString& extension)
{
    return QHuxFileDialog::getSaveFileName(this, caption,
        QHuxUtils::exportFilePath(QStringLiteral("report"), extension), filter, nullptr,
        QFileDialog::Options(), 0);
}

void QReportView::finishExport(bool ok, const QString& fileName, const QString& doneTitle,
    const QString& errorTitle, const QString& errorText, bool showError)
{
    if (ok) {
        if (prompts().question(this, doneTitle, tr("Do you want to open report?"))) {
            if (!QHuxFileDialog::openUrl(QUrl::fromLocalFile(fileName)) && m_app && m_app->log())
                m_app->log()->write(QStringLiteral("Can't open %1").arg(fileName));
        }
        return;
    }
    if (showError)
        prompts().critical(this, errorTitle, errorText);
}

void QReportView::exportToPdf()
{
    const QString fileName = saveFileName(tr("Export PDF"), tr("PDF files (*.pdf)"), QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return;
    // The write test leaves an existing file as it was and makes none: nothing is written before
    // the options are accepted. The box says why below its text.
    QString why;
    if (!QPdfTablePrinter::checkTarget(fileName, &why)) {
        prompts().critical(this, tr("PDF export"), tr("PDF export error!") + QLatin1Char('\n') + why);
        return;
    }
    QPdfPrintOptions options;
    if (!prompts().pdfOptions(this, options))
        return;
    // Laid out and painted on a printing thread behind its progress, as the table reports are: the
    // GUI thread stays free (a report of 20,000 rows held it for 20 s), and the program's end and
    // the session's close end the wait. The thread has its own copy of the report.
    const QPdfTablePrinter::JobEnd end = QPdfTablePrinter::runWithProgress(this, fileName,
        [report = m_report, options, fileName](QString* error, const std::atomic<bool>* dropped) {
            return exportReportToPdf(fileName, report, options, error, dropped);
        });
    if (end.ended)
        return;
    QString error = tr("PDF export error!");
    if (!end.error.isEmpty())
        error += QLatin1Char('\n') + end.error;
    finishExport(end.written, fileName, tr("PDF export finished!"), tr("PDF export"), error, true);
}

void QReportView::exportToCsv()
{
    const QString fileName = saveFileName(tr("Export CSV"), tr("CSV files (*.csv)"), QStringLiteral("csv"));
    if (fileName.isEmpty())
        return;
    bool ok = false;
    QString error;
    {
        BusyCursor busy;
        ok = exportReportToCsv(fileName, m_report, &error);
    }
    finishExport(ok, fileName, tr("CSV export finished!"), tr("CSV export"),
        tr("CSV export error!") + QLatin1Char('\n') + error, true);
}

void QReportView::exportToXlsx()
{
    const QString fileName
        = saveFileName(tr("Export XLSX"), tr("XLSX files (*.xlsx)"), QStringLiteral("xlsx"));
    if (fileName.isEmpty())
        return;
    bool ok = false;
    QString error;
    {
        BusyCursor busy;
        ok = exportReportToXlsx(QFile::encodeName(fileName), m_report, &error);
    }
    finishExport(ok, fileName, tr("XLSX export finished!"), tr("XLSX export"),
        error.isEmpty() ? tr("XLSX export error!") : tr("XLSX export error!") + QLatin1Char('\n') + error, true);
}
