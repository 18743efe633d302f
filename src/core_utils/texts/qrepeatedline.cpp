#include "qrepeatedline.h"

QStringList QRepeatedLine::failed(const QString& text)
{
    if (m_count > 0 && text == m_text) {
        ++m_count;
        return QStringList();
    }
    QStringList lines = succeeded();
    m_text = text;
    m_count = 1;
    lines << text;
    return lines;
}

QStringList QRepeatedLine::succeeded()
{
    QStringList lines;
    if (m_count > 1)
        lines << QStringLiteral("%1 (%2 times in a row)").arg(m_text).arg(m_count);
    m_text.clear();
    m_count = 0;
    return lines;
}
