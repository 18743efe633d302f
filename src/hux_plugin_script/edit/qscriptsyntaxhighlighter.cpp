#include "edit/qscriptsyntaxhighlighter.h"

QScriptSyntaxHighlighter::QScriptSyntaxHighlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent)
    , m_commentStart(QStringLiteral("/\\*"))
    , m_commentEnd(QStringLiteral("\\*/"))
{
    m_keywordFormat.setForeground(Qt::darkBlue);
    m_keywordFormat.setFontWeight(QFont::Bold);
    m_quotationFormat.setForeground(Qt::darkRed);
    m_functionFormat.setForeground(Qt::blue);
    m_singleLineCommentFormat.setForeground(Qt::darkGreen);
    m_multiLineCommentFormat.setForeground(Qt::darkGreen);

    static const char* const keywords[] = { "if", "else", "while", "for", "in", "new", "function", "var",
        "this", "return", "break", "case", "catch", "default", "finally", "instanceof", "continue", "void",
        "delete", "do", "switch", "throw", "try", "typeof", "with", "debugger", "null", "true", "false",
        "__proto__", "__defineGetter__", "__defineSetter__" };
    for (const char* keyword : keywords)
        m_rules.append({ QRegExp(QStringLiteral("\\b%1\\b").arg(QLatin1String(keyword))), m_keywordFormat });
    m_rules.append({ QRegExp(QStringLiteral("\".*\"")), m_quotationFormat });
    m_rules.append({ QRegExp(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()")), m_functionFormat });
    m_rules.append({ QRegExp(QStringLiteral("//[^\n]*")), m_singleLineCommentFormat });
}

void QScriptSyntaxHighlighter::highlightBlock(const QString& text)
{
    for (HighlightingRule& rule : m_rules) {
        int index = rule.pattern.indexIn(text);
        while (index >= 0) {
            const int length = rule.pattern.matchedLength();
            setFormat(index, length, rule.format);
            // An empty match would find itself again for ever.
            index = rule.pattern.indexIn(text, index + qMax(length, 1));
        }
    }
    setCurrentBlockState(0);

    int start = 0;
    if (previousBlockState() != 1)
        start = m_commentStart.indexIn(text);
    while (start >= 0) {
        // From the opening mark itself: "/*/" closes with the opening asterisk.
        const int end = m_commentEnd.indexIn(text, start);
        int length;
        if (end == -1) {
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = end - start + m_commentEnd.matchedLength();
        }
        setFormat(start, length, m_multiLineCommentFormat);
        start = m_commentStart.indexIn(text, start + length);
    }
}
