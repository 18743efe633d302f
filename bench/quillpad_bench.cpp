// Quillpad's script highlighting and member completion. Highlighting a 20,000-line script (jQuery's
// source repeated) in a QPlainTextEdit, next to GNU source-highlight colouring the same file as
// JavaScript in the same run (target: at most twice its time); the completion list of an object
// with 2000 properties (recorded, no target).
#include "edit/qscriptsyntaxhighlighter.h"
#include "edit/qscripttextedit.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtScript/QScriptEngine>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <benchmark/benchmark.h>

namespace {

const char* const Library = "/usr/share/javascript/jquery/jquery.js";
constexpr int Lines = 20000;

// The library's lines, repeated to 20,000, in a file of the run's own folder.
const QString& scriptPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QFile source(QString::fromLatin1(Library));
        if (!source.open(QIODevice::ReadOnly))
            return QString();
        const QList<QByteArray> lines = source.readAll().split('\n');
        QByteArray text;
        for (int i = 0; i < Lines; ++i)
            text += lines.at(i % lines.size()) + '\n';
        const QString file = dir.filePath(QStringLiteral("script.js"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return QString();
        return file;
    }();
    return path;
}

QString scriptText()
{
    QFile file(scriptPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void BM_HighlightInPlainTextEdit(benchmark::State& state)
{
    const QString text = scriptText();
    if (text.isEmpty()) {
        state.SkipWithError("jquery.js (libjs-jquery) is needed");
        return;
    }
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setPlainText(text);
        QScriptSyntaxHighlighter highlighter(edit.document());
        highlighter.rehighlight();
        benchmark::DoNotOptimize(edit.document()->lastBlock().userState());
    }
    state.counters["lines"] = Lines;
}
BENCHMARK(BM_HighlightInPlainTextEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Anchor: source-highlight's JavaScript colouring of the same file to HTML, as one process.
void BM_AnchorSourceHighlight(benchmark::State& state)
{
    if (scriptPath().isEmpty()) {
        state.SkipWithError("jquery.js (libjs-jquery) is needed");
        return;
    }
    for (auto _ : state) {
        QProcess tool;
        tool.start(QStringLiteral("source-highlight"),
            { QStringLiteral("--src-lang=js"), QStringLiteral("--out-format=html"), QStringLiteral("-i"),
                scriptPath(), QStringLiteral("-o"), QStringLiteral("/dev/null") });
        if (!tool.waitForFinished(120000) || tool.exitCode() != 0) {
            state.SkipWithError("source-highlight did not run");
            return;
        }
    }
    state.counters["lines"] = Lines;
}
BENCHMARK(BM_AnchorSourceHighlight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CompletionOf2000Properties(benchmark::State& state)
{
    QScriptEngine engine;
    QScriptValue object = engine.newObject();
    for (int i = 0; i < 2000; ++i)
        object.setProperty(QStringLiteral("member%1").arg(i), i);
    for (auto _ : state) {
        const QStringList names = QScriptTextEdit::memberNames(object);
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_CompletionOf2000Properties)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
