#include "qserverrowsizes.h"

bool QServerRowSizes::find(int width, const QString& state, Sizes* out) const
{
    // Looked up a thousand times an answer: by width, then by the text itself (no key is made).
    const auto byWidth = m_sizes.constFind(width);
    if (byWidth == m_sizes.constEnd())
        return false;
    const auto it = byWidth.value().constFind(state);
    if (it == byWidth.value().constEnd())
        return false;
    *out = it.value();
    return true;
}

void QServerRowSizes::keep(int width, const QString& state, const Sizes& sizes)
{
    // A recorder sending ever new texts only refills it.
    if (m_entries >= MaxEntries) {
        m_sizes.clear();
        m_entries = 0;
    }
    QHash<QString, Sizes>& texts = m_sizes[width];
    const int before = texts.size();
    texts.insert(state, sizes);
    m_entries += texts.size() - before;
}

void QServerRowSizes::replaceWidth(int previous, int width)
{
    if (previous == width)
        return;
    if (previous >= 0) {
        const auto it = m_widths.find(previous);
        if (it != m_widths.end() && --it.value() <= 0)
            m_widths.erase(it);
    }
    if (width >= 0)
        ++m_widths[width];
    if (width > m_column)
        setColumn(width);
    // Without a view no answers come: the column follows the rows at once.
    else if (!onColumnChange)
        setColumn(m_widths.isEmpty() ? 0 : m_widths.lastKey());
}

void QServerRowSizes::endAnswer()
{
    const int widest = m_widths.isEmpty() ? 0 : m_widths.lastKey();
    if (widest >= m_column) {
        m_narrowAnswers = 0;
        return;
    }
    if (++m_narrowAnswers >= HoldAnswers)
        setColumn(widest);
}

void QServerRowSizes::setColumn(int width)
{
    m_narrowAnswers = 0;
    if (width == m_column)
        return;
    m_column = width;
    // What rows measured was measured at the old column: the texts known are measured again at the
    // new one (remeasure), so that a row keeps a known text out of view as before. A few only: a
    // recorder sending ever wider texts would otherwise have them all measured on every widening.
    for (auto byWidth = m_sizes.constBegin(); byWidth != m_sizes.constEnd(); ++byWidth)
        for (auto it = byWidth.value().constBegin(); it != byWidth.value().constEnd(); ++it)
            if (m_stale.size() < MaxRemeasured && !m_stale.contains(qMakePair(byWidth.key(), it.key())))
                m_stale << qMakePair(byWidth.key(), it.key());
    m_sizes.clear();
    m_entries = 0;
    if (onColumnChange)
        onColumnChange();
}

void QServerRowSizes::remeasure()
{
    const QList<QPair<int, QString>> stale = m_stale;
    m_stale.clear();
    if (measure)
        for (const auto& entry : stale)
            keep(entry.first, entry.second, measure(entry.first, entry.second));
}
