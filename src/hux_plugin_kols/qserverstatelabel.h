#pragma once

#include <QtCore/QHash>
#include <QtWidgets/QLabel>

class QServerRowSizes;

// The word-wrapped state label of a row. Every state answer changes the texts of all rows, and
// each change makes the list's layouts ask every label for its sizes again, which a word-wrapped
// label answers by laying its text out anew; a recorder has few state texts, so the answers are
// kept per text (and width) until the label's font or style changes (its other settings are made
// once, before it is laid out).
class QServerStateLabel : public QLabel
{
public:
    explicit QServerStateLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // Texts kept at most; a recorder that keeps sending new texts only refills the cache.
    static constexpr int MaxTexts = 16;
    static constexpr int MaxWidths = 16;

    // In a list, the preferred width is the list's state column (see QServerRowSizes).
    void setColumn(const QServerRowSizes* column) { m_column = column; }
    // The preferred width of a plain label with this text.
    int ownWidth() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Hints
    {
        QSize size;
        QSize minimum;
        QHash<int, int> heights;
    };
    Hints& hints() const;

    mutable QHash<QString, Hints> m_hints;
    const QServerRowSizes* m_column = nullptr;
};
