// The start-program dialog's reading and writing of a program line must agree with the engine's
// split: the words it sees are the engine's, a quoted path reads back as itself, and the other
// words keep their meaning when the program is replaced.

#include "scheduler/qschedulerprogramline.h"
#include "scheduler/items/qschedulerstartprogramaction.h"

#include <QtCore/QProcess>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text before the first NUL is the line, the rest the chosen path.
    size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(split));
    const QString path = split < size
        ? QString::fromUtf8(reinterpret_cast<const char*>(data) + split + 1, static_cast<int>(size - split - 1))
        : QString();

    const QStringList engine = QProcess::splitCommand(line);
    QStringList values;
    QStringList raws;
    for (const QSchedulerProgramWord& word : QSchedulerProgramLine::words(line)) {
        values << word.value;
        raws << word.raw;
        check(QProcess::splitCommand(word.raw) == QStringList { word.value });
    }
    check(values == engine);

    if (!path.isEmpty()) {
        const QString quoted = QSchedulerProgramLine::quoted(path);
        check(QProcess::splitCommand(quoted) == QStringList { path });
        const QString written = QSchedulerProgramLine::withProgram(line, path);
        QStringList expected = engine;
        if (expected.isEmpty())
            expected << path;
        else
            expected[0] = path;
        check(QProcess::splitCommand(written) == expected);
    }

    // A stored program with separate arguments starts the same once it is one line.
    QStringList args = engine;
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    QStringList kept;
    for (const QString& arg : qAsConst(args)) {
        QString value = arg;
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
            kept << arg;
    }
    const QEventParameters none;
    if (!program.isEmpty() && !QProcess::splitCommand(program).isEmpty()
        && QProcess::splitCommand(program).size() == 1) {
        const QString name = QSchedulerProgramLine::quoted(program);
        check(QSchedulerStartProgramAction::commandLine(QSchedulerProgramLine::joined(name, kept), {}, none)
            == QSchedulerStartProgramAction::commandLine(name, kept, none));
    }
    return 0;
}
