#pragma once

#include <atomic>

#include <QtCore/QThread>
#include <QtCore/QVector>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QTextDocument>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QPdfPrintingThread;
class QPdfWriter;
class QPrinter;

class HuxInterface;
class LocalSettingsInterface;
class QComboBox;
class QSpinBox;
class QTextTable;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
struct QPdfTableRows;

// The settings of one report.
struct QPdfExportSettings
{
    QString title;
    QString description;
    int orientation = 0; // 0 portrait, 1 landscape
    int scale = 100;     // photo scale in percent
};

// A report document: a heading and a table that looks like a tree on the screen. One per export.
// The rows are kept out of memory (in a temporary file) and printed in parts of a bounded number of
// rows, each part laid out and painted at its own origin: one document of the whole table loses its
// rows far down (past about 2^23 device pixels its painting no longer holds), and holds every row
// in the document's own form.
class QPdfTablePrinter
{
public:
    QPdfTablePrinter();
    ~QPdfTablePrinter();
    QPdfTablePrinter(const QPdfTablePrinter&) = delete;
    QPdfTablePrinter& operator=(const QPdfTablePrinter&) = delete;

    // Title and description are plain text: escaped, with line breaks kept.
    void setHeader(const QPdfExportSettings& settings);
    void insertHtml(const QString& html);
    void addTree(QTreeWidget* widget, bool withHeader);
    void appendRows(QTreeWidget* widget);
    // False when the file could not be written (see writePdf); errorText then says why.
    bool print(const QString& fileName);
    // Why the last print failed, in the user's words; empty when it did not fail.
    QString errorText() const;
    // A row could not be kept: the report will not print (a walk collecting rows may stop).
    bool rowsFailed() const;
    // Whether a report can be written to the file and its rows kept until then, checked before
    // they are collected, as the CSV exports check their files: false with the reason in *error.
    // The file is not touched.
    static bool checkTarget(const QString& fileName, QString* error);
    // The box of a report that could not be written: its title, and "Error exporting PDF!" with
    // the reason on a line below.
    static QString failureTitle();
    static QString failureText(const QString& reason);
    // Prints on a thread behind a modeless progress on parent, then asks to open the report or says
    // it failed. The closing ends its wait (a loop of the seam) as it ends the boxes: the file is then
    // dropped (a line names it), no box shown, and the thread joined within the join bound (left to
    // end alone after it, and waited for within a bound at the application's end). The printing goes
    // page by page and part by part: a dropped print stops at its next page. The rows go with the
    // thread: a printer prints once this way.
    bool printWithProgress(QWidget* parent, const QString& fileName);
    // What a printing thread runs: it writes the file, false with the reason in *error when it
    // could not, and stops at its next page once dropped is set.
    using PrintJob = std::function<bool(QString* error, const std::atomic<bool>* dropped)>;
    // How a job behind the progress ended.
    struct JobEnd
    {
        bool written = false;
        // The closing ended the wait, or the view went: no box is to be shown.
        bool ended = false;
        QString error;
    };
    // The same print behind the progress, without the boxes: the caller says how it went.
    JobEnd printBehindProgress(QWidget* parent, const QString& fileName);
    // The job on a printing thread behind the same modeless progress as printWithProgress, ended,
    // joined and left alike; the caller says how it went. For views that write their own PDF.
    static JobEnd runWithProgress(QWidget* parent, const QString& fileName, PrintJob job);
    // For tests: the join bound (5000 ms), the bound of the application's end's wait for a thread
    // the join left (5000 ms), and what the printing thread runs before it paints.
    static void setJoinMsec(int msec);
    static void setEndWaitMsec(int msec);
    static void setPrintingHook(std::function<void()> hook);

    // The heading (setHeader, insertHtml); its default font and text option are the table's too.
    QTextDocument* document() { return &m_document; }
    QVector<int> visibleColumns() const { return m_visibleColumns; }
    // The table's rows so far, the header row not counted.
    qint64 rowCount() const;
    // For tests: the rows laid out together (200).
    static void setPartRows(int rows);

    // Writes a document to a PDF file on A4 with 11 mm margins, through a save file: false when the
    // file could not be written whole (a full disk, a device), the old file then as it was.
    // A dropped flag set by the time the painting ends drops the file (false, the old file kept).
    static bool writePdf(QTextDocument* document, const QString& fileName, const QPdfExportSettings& settings,
        const std::atomic<bool>* dropped = nullptr);
    // The same on the page layout given, for documents of their own. A document too tall to paint
    // whole (see MaxPaintedHeight) is refused before anything is written, with a warning.
    static bool writePdf(QTextDocument* document, const QString& fileName, const QPageLayout& layout,
        const std::atomic<bool>* dropped = nullptr, QString* error = nullptr);
    // The reason a document of that many pages is refused (see MaxPaintedHeight).
    static QString tooLongText(int pages, int mostPages);
    // The same for a view that draws its own pages: paint draws on a writer of that page layout.
    // When the file could not be written, error (if given) says so with the reason, as the CSV
    // exports say it.
    using PagePainter = std::function<void(QPdfWriter& writer)>;
    static bool writePdf(const QString& fileName, const QPageLayout& layout, const PagePainter& paint,
        QString* error = nullptr, const std::atomic<bool>* dropped = nullptr);
    // How a finished report is opened; tests replace it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);
    // How far down a document is painted as laid out, in device pixels.
    static constexpr double MaxPaintedHeight = 8388608; // 2^23

private:
    static JobEnd run(QWidget* parent, const QString& fileName, QPdfPrintingThread* thread);
    void findVisibleColumns(QTreeWidget* widget);
    void addRows(QTreeWidget* widget);
    void closeEditBlock();

    QTextDocument m_document;
    std::unique_ptr<QPdfTableRows> m_table;
    QVector<int> m_visibleColumns;
    QPdfExportSettings m_settings;
    QString m_error;
    bool m_editBlock = false;
};

// Writes one report to PDF away from the GUI thread; its heading and rows (or its job and what the
// job holds) are its own from construction.
class QPdfPrintingThread : public QThread
{
    Q_OBJECT

public:
    QPdfPrintingThread(QObject* parent, QTextDocument* heading, std::unique_ptr<QPdfTableRows> rows,
        const QString& fileName, const QPdfExportSettings& settings);
    QPdfPrintingThread(QObject* parent, const QString& fileName, QPdfTablePrinter::PrintJob job);
    ~QPdfPrintingThread() override;
    // After wait: the acquire load orders run's work before the caller's reads, a hand-over that
    // QThread::wait makes inside the uninstrumented Qt library when the thread has already ended.
    bool result() const { return m_result.load(std::memory_order_acquire); }
    // After wait, as result: why the print failed.
    QString error() const { return result() ? QString() : m_error; }
    // The file is not kept: a print still painting drops it at its end.
    void drop() { m_dropped.store(true); }
    // Waits up to msec for the thread to end: false (with a warning) when it still runs, the thread
    // object then deleting itself once it ends, or waited for (within a bound) and deleted when the
    // application's loop has returned (before Qt's fonts go).
    bool join(int msec);
    QString fileName() const { return m_fileName; }

signals:
    void printingFinished(const QString& fileName);

protected:
    void run() override;

private:
    QTextDocument* m_document = nullptr;
    std::unique_ptr<QPdfTableRows> m_rows;
    QString m_fileName;
    QPdfExportSettings m_settings;
    QPdfTablePrinter::PrintJob m_job;
    QString m_error;
    std::atomic<bool> m_result { false };
    std::atomic<bool> m_dropped { false };
};

// Title, description, orientation and photo scale of a report; remembers recent titles and descriptions.
class QPdfTablePrinterDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxRecent = 10;

    QPdfTablePrinterDialog(HuxInterface* app, const QString& title, const QString& description,
        QWidget* parent = nullptr);
    ~QPdfTablePrinterDialog() override;

    QPdfExportSettings settings();

    QComboBox* titleComboBox() const { return m_titleComboBox; }
    QComboBox* descriptionComboBox() const { return m_descriptionComboBox; }
    QComboBox* orientationComboBox() const { return m_orientationComboBox; }
    QSpinBox* scaleSpinBox() const { return m_scaleSpinBox; }

private:
    void setupUi();

    HuxInterface* m_app;
    QString m_initialTitle;
    QString m_initialDescription;
    LocalSettingsInterface* m_settings = nullptr;
    QComboBox* m_titleComboBox = nullptr;
    QComboBox* m_descriptionComboBox = nullptr;
    QComboBox* m_orientationComboBox = nullptr;
    QSpinBox* m_scaleSpinBox = nullptr;
};

struct QPdfPrintOptions
{
    int orientation = 0;
    int paperSize = 0; // A4, B5, Letter, Legal, Executive, A0, A1, A2, A3, A5
    int scale = 100;

    // The paper size as Qt's page size value (the printer's values are the same), 11 mm margins,
    // landscape only for orientation 1.
    QPageLayout pageLayout() const;
    // PDF output on that page.
    void applyTo(QPrinter& printer) const;
};

// Paper size, orientation and scale for views that write their own PDF.
class QPdfPrintOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    QPdfPrintOptionsDialog(QWidget* parent, const QPdfPrintOptions& options);
    QPdfPrintOptions options() const;
    QComboBox* sizeComboBox() const { return m_sizeComboBox; }

private:
    QComboBox* m_sizeComboBox = nullptr;
    QComboBox* m_orientationComboBox = nullptr;
    QSpinBox* m_scaleSpinBox = nullptr;
};
