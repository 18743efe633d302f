#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>

class LocalSettingsInterface;
class QObject;

// Where a report view keeps its last generated report: a file of its own in the folder "reports"
// beside the local settings file, named in the view's local settings ("generatedReportFile"), so
// that hux.ini stays small and is read fast at every start. A report kept in the settings
// themselves (older versions, "generatedReportData") is moved into the file by the view the first
// time it is read, off the GUI thread as any write, and its value emptied only once the file is
// whole. Files are written whole (QWholeFile) and read up to MaxBytes.
class QReportStore
{
public:
    static constexpr qint64 MaxBytes = 256LL * 1024 * 1024;
    static constexpr const char* LegacyKey = "generatedReportData";
    static constexpr const char* FileKey = "generatedReportFile";

    // folder: where the report files go; empty: the settings folder's "reports".
    explicit QReportStore(LocalSettingsInterface* settings, const QString& folder = QString());
    // Nothing the writing thread has still to tell comes after this (see writeLater).
    ~QReportStore();
    QReportStore(const QReportStore&) = delete;
    QReportStore& operator=(const QReportStore&) = delete;

    // The file of the stored report, empty when none is stored (GUI thread: it reads the settings).
    QString storedFile();
    // The report an older version kept in the settings themselves, empty when none (GUI thread).
    QByteArray legacyBlob();
    // The blob of the file, empty when it is missing, larger than MaxBytes or unreadable (*error
    // says why then). Runs on any thread.
    static QByteArray read(const QString& file, QString* error = nullptr);
    // Keeps the blob as the stored report; false with the system's reason when it cannot be
    // written (the report stored before stays).
    bool write(const QByteArray& blob, QString* reason = nullptr);
    // The same off the calling thread: the file's name is taken now (GUI thread: it is kept in the
    // settings), the blob made by make and written whole on a thread of the stores' own, one file
    // at a time. At most one write waits per file, the newest (an older one waiting is dropped), so
    // the queue is bounded and the caller never waits on the disk. A failure is logged with its
    // reason and leaves the report stored before. With a context (the object on the settings'
    // thread that holds this store and its settings), a report the settings still hold themselves
    // is emptied there once this file is whole, never before; a failed write leaves it for the next
    // start.
    void writeLater(std::function<QByteArray()> make, QObject* context = nullptr);
    // The writing thread's way back to the context, while this store lives.
    struct Relay;
    // Until no write is waiting or running, at most msec; false when one still is (tests).
    static bool waitForWrites(int msec);
    // Runs on the writing thread before each write (tests hold a write there).
    static void setWriteGate(std::function<void()> gate);
    // No report is stored any more.
    void clear();

    // The settings folder's "reports" (from the local settings file's place).
    static QString defaultFolder();

private:
    QString fileFor(const QString& name) const;

    LocalSettingsInterface* m_settings;
    QString m_folder;
    std::shared_ptr<Relay> m_relay;
};
