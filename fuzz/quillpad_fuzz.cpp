// Script text comes from the operator and from stored settings: the highlighter must colour any
// text, whole or line by line, the same way and within its lines; the completion's signature
// rewrite must take any member name and touch only whole type names inside its parentheses.
#include "edit/qscriptsyntaxhighlighter.h"
#include "edit/qscripttextedit.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameFormats(const QVector<QTextLayout::FormatRange>& a, const QVector<QTextLayout::FormatRange>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].format != b[i].format)
            return false;
    return true;
}

void highlight(const QString& text)
{
    QTextDocument whole;
    QScriptSyntaxHighlighter highlighter(&whole);
    whole.setPlainText(text);
    highlighter.rehighlight();
    int previous = -1;
    for (QTextBlock block = whole.begin(); block.isValid(); block = block.next()) {
        check(block.userState() == 0 || block.userState() == 1);
        const auto formats = block.layout()->formats();
        for (const QTextLayout::FormatRange& range : formats)
            check(range.start >= 0 && range.length >= 0 && range.start + range.length <= block.length());
        // A line that starts outside a comment is coloured as it would be alone.
        if (previous != 1) {
            QTextDocument alone;
            QScriptSyntaxHighlighter single(&alone);
            alone.setPlainText(block.text());
            single.rehighlight();
            check(sameFormats(alone.firstBlock().layout()->formats(), formats));
            check(alone.firstBlock().userState() == block.userState());
        }
        previous = block.userState();
    }
}

void rewrite(const QString& name)
{
    const QString once = QScriptTextEdit::scriptSignature(name);
    check(QScriptTextEdit::scriptSignature(once) == once);
    const int open = name.indexOf(QLatin1Char('('));
    const int close = name.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) {
        check(once == name);
        return;
    }
    check(once.startsWith(name.left(open + 1)));
    check(once.endsWith(name.mid(close)));
    static const QRegularExpression leftOver(QStringLiteral(
        "(?<![A-Za-z0-9_])(QStringList|QObjectList|QList<int>|QString|int|float|double|qreal|QObject|"
        "QWidget|QDate|QRegExp|bool)(?![A-Za-z0-9_])"));
    const QString parameters = once.mid(open + 1, once.size() - open - 1 - (name.size() - close));
    check(!leftOver.match(parameters).hasMatch());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run: tearing the GUI down at exit is not what is tested.
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 20000)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    if (data[0] & 1)
        rewrite(text);
    else
        highlight(text);
    return 0;
}
