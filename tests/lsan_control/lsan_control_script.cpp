// A deliberate leak in this system's own code, made by a function a script calls, so that Qt Script
// (not instrumented) stands on its stack. The first engine is made through the primer, as ScriptCore
// and the editor make it; the leak must still be reported under the project's suppressions.

#include "deliberateleak.h"
#include "platform/scriptcore/qscriptengineprime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtScript/QScriptEngine>

#include <cstdio>

namespace {

class Leaker : public QObject
{
    Q_OBJECT

public slots:
    __attribute__((noinline)) void leakOnce() { lsan_control::leakBlock(); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    primeScriptEngines();
    {
        Leaker leaker;
        QScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("leaker"), engine.newQObject(&leaker));
        const QScriptValue result = engine.evaluate(QStringLiteral("for (var i = 0; i < 16; ++i) leaker.leakOnce(); i"));
        std::printf("script ran to %d\n", result.toInt32());
    }
    lsan_control::clobberStack();
    return 0;
}

#include "lsan_control_script.moc"
