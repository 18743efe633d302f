#include "browser/qsearchpaging.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

QString QSearchPaging::text() const { return QStringLiteral("%1/%2").arg(m_page + 1).arg(m_last + 1); }

void QSearchPaging::show(QLabel* label, QAbstractButton* previous, QAbstractButton* next) const
{
    if (label)
        label->setText(text());
    if (previous)
        previous->setEnabled(hasPrevious());
    if (next)
        next->setEnabled(hasNext());
}
