#include "files/qlogfileset.h"

#include "texts/qstringhelpers.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstdio>

QLogFileSet::QLogFileSet(const QString& name, bool echo, const QString& folder)
    : m_name(name)
    , m_echo(echo)
{
    setFolder(folder);
}

QLogFileSet::~QLogFileSet() = default;

void QLogFileSet::setFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    m_folder = QDir(QFileInfo(path).absoluteFilePath());
    m_hasFolder = true;
    QDir().mkpath(m_folder.absolutePath());
    open();
}

QString QLogFileSet::folder() const { return m_hasFolder ? m_folder.absolutePath() : QString(); }

void QLogFileSet::setMaxSize(qint64 bytes) { m_maxSize = qMax<qint64>(bytes, 0); }

void QLogFileSet::setClock(Clock clock) { m_clock = std::move(clock); }

QString QLogFileSet::fileName(int number) const
{
    return m_folder.filePath(QStringLiteral("%1%2.txt").arg(m_name, QString::number(number)));
}

void QLogFileSet::open()
{
    m_descriptor.store(-1);
    m_file.reset();
    int number = 1;
    for (int n = m_maxFileCount; n >= 2; --n) {
        if (QFile::exists(fileName(n))) {
            number = n;
            break;
        }
    }
    m_currentNumber = quint8(number);
    auto file = std::make_unique<QFile>(fileName(number));
    if (file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_file = std::move(file);
        m_descriptor.store(m_file->handle());
    }
}

bool QLogFileSet::rotate()
{
    m_descriptor.store(-1);
    m_file.reset();
    if (m_currentNumber >= m_maxFileCount) {
        QFile::remove(fileName(1));
        for (int n = 2; n <= m_maxFileCount; ++n)
            QFile::rename(fileName(n), fileName(n - 1));
        m_currentNumber = m_maxFileCount;
    } else {
        ++m_currentNumber;
    }
    auto file = std::make_unique<QFile>(fileName(m_currentNumber));
    // Append, as open does: the crash path's lines land at the end too.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Append))
        return false;
    m_file = std::move(file);
    m_descriptor.store(m_file->handle());
    return true;
}

void QLogFileSet::write(const QString& text, const QString& source, const QString& category)
{
    if (m_file && m_file->size() >= m_maxSize && !rotate())
        return;

    // Line breaks at the ends are the empty lines of a text that ends its own line; inside, they
    // stay in the entry escaped, as every other control character, so that no text can write a
    // line that reads as an entry of its own or move a terminal's cursor.
    int begin = 0;
    int end = text.size();
    const auto isBreak
        = [&](int i) { return text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r'); };
    while (begin < end && isBreak(begin))
        ++begin;
    while (end > begin && isBreak(end - 1))
        --end;
    if (begin == end)
        return;
    const QString line = QStringHelpers::escapedControls(text.mid(begin, end - begin));

    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("hh:mm:ss dd.MM.yyyy "));
    // One substitution pass: a "%1" inside the source, category or text stays as written.
    const QString head = stamp
        + QStringLiteral("| %1 | %2 | ")
              .arg(QStringHelpers::escapedControls(source).leftJustified(30, QLatin1Char(' ')),
                  QStringHelpers::escapedControls(category).leftJustified(20, QLatin1Char(' ')));
    const QString entry = head + line + QStringLiteral("\r\n");
    m_lines.append(entry);
    if (m_lines.size() > m_lineLimit) {
        m_lines.removeFirst();
        ++m_droppedLines;
    }
    // escapedControls left no lone surrogate: every entry is whole UTF-8.
    const QByteArray bytes = entry.toUtf8();
    if (m_file) {
        m_file->write(bytes);
        m_file->flush();
    }
    if (m_echo)
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int QLogFileSet::lines(int from, QStringList* out) const
{
    const int next = m_droppedLines + m_lines.size();
    if (out) {
        const qint64 first = qMax<qint64>(qint64(from) - m_droppedLines, 0);
        for (qint64 i = first; i < m_lines.size(); ++i)
            out->append(m_lines.at(int(i)));
    }
    return next;
}
