#include "edit/qscriptsyntaxhighlighter.h"

#include <cmath>

namespace {
// Text of normal size reads at 4.5:1 (WCAG AA).
constexpr double kMinContrast = 4.5;

double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
} // namespace

QScriptSyntaxHighlighter::QScriptSyntaxHighlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent)
    , m_commentStart(QStringLiteral("/\\*"))
    , m_commentEnd(QStringLiteral("\\*/"))
{
    makeFormats();
    static const char* const keywords[] = { "if", "else", "while", "for", "in", "new", "function", "var",
        "this", "return", "break", "case", "catch", "default", "finally", "instanceof", "continue", "void",
        "delete", "do", "switch", "throw", "try", "typeof", "with", "debugger", "null", "true", "false",
        "__proto__", "__defineGetter__", "__defineSetter__" };
    for (const char* keyword : keywords)
        m_rules.append({ QRegExp(QStringLiteral("\\b%1\\b").arg(QLatin1String(keyword))), Kind::Keyword });
    m_rules.append({ QRegExp(QStringLiteral("\".*\"")), Kind::Quotation });
    m_rules.append({ QRegExp(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()")), Kind::Function });
    m_rules.append({ QRegExp(QStringLiteral("//[^\n]*")), Kind::Comment });
}

void QScriptSyntaxHighlighter::makeFormats()
{
    m_keywordFormat.setForeground(readableOn(Qt::darkBlue, m_background, kMinContrast));
    m_keywordFormat.setFontWeight(QFont::Bold);
    m_quotationFormat.setForeground(readableOn(Qt::darkRed, m_background, kMinContrast));
    m_functionFormat.setForeground(readableOn(Qt::blue, m_background, kMinContrast));
    m_commentFormat.setForeground(readableOn(Qt::darkGreen, m_background, kMinContrast));
}

void QScriptSyntaxHighlighter::setBackground(const QColor& base)
{
    if (!base.isValid() || base == m_background)
        return;
    m_background = base;
    makeFormats();
    rehighlight();
}

QTextCharFormat QScriptSyntaxHighlighter::format(Kind kind) const
{
    switch (kind) {
    case Kind::Keyword:
        return m_keywordFormat;
    case Kind::Quotation:
        return m_quotationFormat;
    case Kind::Function:
        return m_functionFormat;
    case Kind::Comment:
        break;
    }
    return m_commentFormat;
}

double QScriptSyntaxHighlighter::contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor QScriptSyntaxHighlighter::readableOn(const QColor& wanted, const QColor& base, double minRatio)
{
    if (contrastRatio(wanted, base) >= minRatio)
        return wanted;
    // Towards white or black, whichever stands further from the background, in the same hue and
    // saturation: the lightness mirrored (dark blue becomes light blue on a dark background), then
    // squeezed into the range that reads, so two shades of one hue (dark blue, blue) stay apart.
    const bool lighter = contrastRatio(Qt::white, base) >= contrastRatio(Qt::black, base);
    const QColor hsl = wanted.toHsl();
    const auto at = [&hsl](int lightness) {
        return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
    };
    // The readable range at the far end: from white (or black) towards the background as long as
    // the contrast holds (luminance grows with lightness in one hue). A background in the middle
    // can read against both ends, so the range is walked, not searched from the near end.
    int threshold = lighter ? 255 : 0;
    if (contrastRatio(at(threshold), base) < minRatio)
        return lighter ? QColor(Qt::white) : QColor(Qt::black);
    const int step = lighter ? -1 : 1;
    while (threshold + step >= 0 && threshold + step <= 255 && contrastRatio(at(threshold + step), base) >= minRatio)
        threshold += step;
    const int lightness = hsl.lightness();
    if (lighter) {
        const double beyond = (qMax(lightness, 255 - lightness) - 128) / 127.0;
        return at(qRound(threshold + beyond * (255 - threshold)));
    }
    const double beyond = (127 - qMin(lightness, 255 - lightness)) / 127.0;
    return at(qRound(threshold - beyond * threshold));
}

void QScriptSyntaxHighlighter::highlightBlock(const QString& text)
{
    for (HighlightingRule& rule : m_rules) {
        int index = rule.pattern.indexIn(text);
        while (index >= 0) {
            const int length = rule.pattern.matchedLength();
            setFormat(index, length, format(rule.kind));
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
        setFormat(start, length, m_commentFormat);
        start = m_commentStart.indexIn(text, start + length);
    }
}
