#pragma once

// Assertions of the engine never stop the program: a failed condition is written to the log as a
// warning ("<condition> failed at <file>:<line>", source = the file's base name) and execution goes on.

using QAssertSink = void (*)(const char* text, const char* file, int line);

// Routes failed assertions; the default sink writes them through qWarning, which the program's
// message handler sends to the log. Returns the previous sink. A null sink restores the default.
QAssertSink qSetAssertSink(QAssertSink sink);

// Returns cond unchanged; logs text when it is false.
bool qAssertL(bool cond, const char* text, const char* file = nullptr, int line = 0);

#define Q_ASSERTL_STR2(x) #x
#define Q_ASSERTL_STR(x) Q_ASSERTL_STR2(x)

#define Q_ASSERTL(cond)                                                                                       \
    ::qAssertL(static_cast<bool>(cond), "Q_ASSERTL(" #cond ") failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), \
               __FILE__, __LINE__)

// Q_VERIFY evaluates its expression also in release builds (it wraps calls whose effect is needed).
#define Q_VERIFY(expr)                                                                                       \
    ::qAssertL(static_cast<bool>(expr), "Q_VERIFY(" #expr ") failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), \
               __FILE__, __LINE__)
#define Q_VERIFYL(expr)                                                                                      \
    ::qAssertL(static_cast<bool>(expr), "Q_VERIFYL(" #expr ") failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), \
               __FILE__, __LINE__)
