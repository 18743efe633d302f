#pragma once

#include <QtCore/QString>

class QAbstractButton;
class QLabel;

// The pages of a browser whose server answers a page at a time: pages count from 0, the server's
// "start at" is the last row before the page's first (-1 for the first page), and a total gives
// total / size + 1 pages (an empty list shows one page).
class QSearchPaging
{
public:
    explicit QSearchPaging(int pageSize)
        : m_size(pageSize > 0 ? pageSize : 1)
    {
    }

    int pageSize() const { return m_size; }
    qint64 page() const { return m_page; }
    qint64 lastPage() const { return m_last; }
    qint64 startAt(qint64 page) const { return qint64(m_size) * page - 1; }
    qint64 lastPageOf(qint64 total) const { return total > 0 ? total / m_size : 0; }
    // A page asked for, within the pages there are.
    qint64 bounded(qint64 page) const { return page < 0 ? 0 : page > m_last ? m_last : page; }

    void reset() { m_page = m_last = 0; }
    void setTotal(qint64 total) { m_last = lastPageOf(total); }
    void setPage(qint64 page) { m_page = bounded(page); }
    bool hasPrevious() const { return m_page != 0; }
    bool hasNext() const { return m_page != m_last; }
    // "page/pages", counted from 1.
    QString text() const;
    // The label's text and the two buttons' states.
    void show(QLabel* label, QAbstractButton* previous, QAbstractButton* next) const;

private:
    int m_size;
    qint64 m_page = 0;
    qint64 m_last = 0;
};
