#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QFile;

// One named series of log files "<name>1.txt" .. "<name>4.txt" in the log folder, rotated by size,
// with the latest lines kept in memory for the remote console. Not synchronised: the engine log
// serialises its calls.
class QLogFileSet
{
public:
    using Clock = std::function<QDateTime()>;

    QLogFileSet(const QString& name, bool echo, const QString& folder);
    ~QLogFileSet();
    QLogFileSet(const QLogFileSet&) = delete;
    QLogFileSet& operator=(const QLogFileSet&) = delete;

    // An empty path is ignored; otherwise the folder is created when missing and the set reopened,
    // continuing in the highest numbered file present.
    void setFolder(const QString& path);
    QString folder() const;
    // Negative sizes count as 0, which rotates before every write.
    void setMaxSize(qint64 bytes);
    // Where the entries' time stamps come from (local time); the current time when not set.
    void setClock(Clock clock);

    // One entry per call: line breaks at the text's ends are dropped (a text of line breaks only
    // writes nothing), and every control character left in the text, the source or the category
    // is escaped (QStringHelpers::escapedControls); the file and the echo get the entry in UTF-8.
    void write(const QString& text, const QString& source, const QString& category);
    // Appends the kept lines numbered from on (every line ever written has a running number from 0)
    // and returns the number of the next line to come.
    int lines(int from, QStringList* out) const;
    // The descriptor of the file being written, -1 while there is none: the crash path writes its
    // lines there without the log's lock.
    const std::atomic<int>* descriptor() const { return &m_descriptor; }

private:
    QString fileName(int number) const;
    void open();
    bool rotate();

    quint8 m_maxFileCount = 4;
    QString m_name;
    int m_lineLimit = 500;
    bool m_echo = false;
    quint8 m_currentNumber = 1;
    qint64 m_maxSize = 2097152;
    int m_droppedLines = 0;
    std::unique_ptr<QFile> m_file;
    std::atomic<int> m_descriptor { -1 };
    QDir m_folder;
    bool m_hasFolder = false;
    QStringList m_lines;
    Clock m_clock;
};
