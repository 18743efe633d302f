#pragma once

class IfAppLog;
class QString;

// Sends Qt's messages and the engine's assertion texts to the engine log, process-wide. The engine
// root installs it at start-up (with crash handling) and removes it when it goes, on the thread
// that makes and destroys it, while no other engine thread runs.
//   Qt messages: a debug message is logged only when it starts with ":writelog:", as info with the
//   rest of the text (source "System", category "Message"); every other type is logged unchanged as
//   a warning (source "System", category "!!! Warning !!!", for a fatal one "qFatal() error !
//   Crashing").
//   Assertion texts: a warning whose source is the base name of the file that asserted, category
//   "Core".
class QAppMessageHandler
{
public:
    // Replaces whatever handler and sink are installed; remove puts them back.
    static void install(IfAppLog* log);
    static void remove();
    static bool isInstalled();
    // Called after a fatal message has been logged (the crash handler's end of the process); none
    // lets Qt abort as usual.
    using FatalHook = void (*)();
    static void setFatalHook(FatalHook hook);
    // Called with the text after a warning or other non-fatal message has been logged (a program's
    // look at what Qt says before it acts on it).
    using WarningHook = void (*)(const QString& text);
    static void setWarningHook(WarningHook hook);
};
