#pragma once

#include <QtCore/QRegExp>
#include <QtCore/QVector>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>

// JavaScript colours for the script text edit: keywords, strings, call names and comments, the
// multi-line comment carried from block to block in the block state (1: still open).
class QScriptSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit QScriptSyntaxHighlighter(QTextDocument* parent);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct HighlightingRule
    {
        QRegExp pattern;
        QTextCharFormat format;
    };
    QVector<HighlightingRule> m_rules;
    QRegExp m_commentStart;
    QRegExp m_commentEnd;
    QTextCharFormat m_keywordFormat;
    QTextCharFormat m_quotationFormat;
    QTextCharFormat m_functionFormat;
    QTextCharFormat m_singleLineCommentFormat;
    QTextCharFormat m_multiLineCommentFormat;
};
