#pragma once

// One run of the real program for its log: a new user's start ("-s 1" and the test's options) on a
// display of its own with openbox, ended by SIGTERM, and the plugin manager's lines read from it
// (the plugin's name is the source column).

#include "huxdesktop.h"
#include "huxtestkit.h"

namespace huxpluginlog {

// The log's lines of one run that started, loaded and exited with code 0; the failure otherwise.
inline ::testing::AssertionResult runOnce(QStringList* lines, const QStringList& options = {})
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return ::testing::AssertionFailure() << "no folder";
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    std::unique_ptr<huxdesktop::WindowManagerProcess> openbox;
    if (::testing::AssertionResult started
        = huxdesktop::startWithWindowManager(hux, &openbox, QStringList { "-s", "1" } + options);
        !started)
        return started;
    hux.signal(SIGTERM);
    if (!hux.finish())
        return ::testing::AssertionFailure() << "hux did not end";
    if (hux.process().exitCode() != 0)
        return ::testing::AssertionFailure() << "exit code " << hux.process().exitCode();
    *lines = logLines(hux.logFile());
    return ::testing::AssertionSuccess();
}

// The index of the first line of `source` whose text is `text`; -1 when there is none.
inline int lineOf(const QStringList& lines, const QString& source, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).section(" | ", 3) == text && lines.at(i).section(" | ", 2, 2).trimmed() == source)
            return i;
    return -1;
}

} // namespace huxpluginlog
