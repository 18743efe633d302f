#pragma once

#include <QtCore/QRegExp>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>

// JavaScript colours for the script text edit: keywords, strings, call names and comments, the
// multi-line comment carried from block to block in the block state (1: still open). The colours are
// Qt's dark blue, dark red, blue and dark green where they read on the edit's background; on a dark
// one each is lightened in its own hue until it does.
class QScriptSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum class Kind { Keyword, Quotation, Function, Comment };

    explicit QScriptSyntaxHighlighter(QTextDocument* parent);

    // The background the text is drawn on (the edit palette's Base); re-colours the document.
    void setBackground(const QColor& base);
    QColor background() const { return m_background; }
    QTextCharFormat format(Kind kind) const;

    // The WCAG contrast ratio of two colours, 1 (same) to 21 (black on white).
    static double contrastRatio(const QColor& a, const QColor& b);
    // The wanted colour, or the nearest of its hue in lightness that reaches minRatio against base.
    static QColor readableOn(const QColor& wanted, const QColor& base, double minRatio);

protected:
    void highlightBlock(const QString& text) override;

private:
    void makeFormats();

    struct HighlightingRule
    {
        QRegExp pattern;
        Kind kind;
    };
    QVector<HighlightingRule> m_rules;
    QRegExp m_commentStart;
    QRegExp m_commentEnd;
    QColor m_background = Qt::white;
    QTextCharFormat m_keywordFormat;
    QTextCharFormat m_quotationFormat;
    QTextCharFormat m_functionFormat;
    QTextCharFormat m_commentFormat;
};
