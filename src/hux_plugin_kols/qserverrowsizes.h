#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>

// What a row's form needs of the list with a state text at a width (its height and minimum size),
// as rows measured it: the same for every row of a list, whose forms differ only in their texts.
class QServerRowSizes
{
public:
    struct Sizes
    {
        int height = -1;
        QSize minimum;
        bool operator==(const Sizes& o) const { return height == o.height && minimum == o.minimum; }
    };
    bool find(int width, const QString& state, Sizes* out) const;
    void keep(int width, const QString& state, const Sizes& sizes);

    static constexpr int MaxEntries = 256;

    // The state column: every row of the list lays its state out at the widest preferred width of
    // the texts the rows show, so that a new text leaves the fields of its row (and of the others)
    // where they are and only the label is painted again; a row's own width would move its fields
    // by a pixel or more on every change. The column widens at once and narrows only after
    // HoldAnswers state answers without the wider text, so that rows going back and forth between
    // two texts do not lay the whole list out on every answer. 0 while no row showed a text.
    int stateWidth() const { return m_column; }
    static constexpr int HoldAnswers = 8;
    // A row now shows a text of that preferred width instead of one of `previous` (-1: none). When
    // the column's width changes, the rows must ask their labels again: onColumnChange is called.
    void replaceWidth(int previous, int width);
    // A state answer has been applied.
    void endAnswer();
    // Told once per change; the rows must then ask their labels again (without it, as for rows
    // outside a view, nobody does).
    std::function<void()> onColumnChange;
    // What a row of the list measures with a text at a width (at the current column); remeasure
    // fills in, with it, up to MaxRemeasured of the texts known before the column's last changes.
    std::function<Sizes(int width, const QString& state)> measure;
    void remeasure();
    static constexpr int MaxRemeasured = 32;

private:
    QHash<int, QHash<QString, Sizes>> m_sizes;
    int m_entries = 0;
    void setColumn(int width);
    // Preferred widths of the texts shown, with the number of rows showing each.
    QMap<int, int> m_widths;
    int m_column = 0;
    int m_narrowAnswers = 0;
    QList<QPair<int, QString>> m_stale;
};
