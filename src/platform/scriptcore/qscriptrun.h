#pragma once

// What every script run shares, the editor's and the script manager's alike: while a script
// evaluates, events are processed at this interval, so that the program keeps answering and a run
// that never ends can be aborted (the editor's Abort button, the program closing). Header-only: the
// Quillpad plugin links nothing but Qt.

#include <QtScript/QScriptEngine>

constexpr int ScriptProcessEventsIntervalMsec = 100;

inline void prepareScriptRun(QScriptEngine* engine)
{
    engine->setProcessEventsInterval(ScriptProcessEventsIntervalMsec);
}
