#pragma once

// Qt Script (JavaScriptCore inside, not instrumented) allocates two small blocks for the life of the
// process when the first engine is made, and never frees them. Under the leak checker that first
// engine is made here, once, with the checker looking away for its construction and destruction
// only, which run no code of this system; every later engine, and whatever a script calls into, is
// checked as usual. Header-only: the Quillpad plugin links nothing but Qt.

#include <QtScript/QScriptEngine>

#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUX_SCRIPT_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HUX_SCRIPT_LSAN 1
#endif
#ifdef HUX_SCRIPT_LSAN
#include <sanitizer/lsan_interface.h>
#endif

inline void primeScriptEngines()
{
#ifdef HUX_SCRIPT_LSAN
    static std::once_flag once;
    std::call_once(once, [] {
        __lsan::ScopedDisabler away;
        QScriptEngine first;
    });
#endif
}
