#pragma once

#include <QtCore/QHash>
#include <QtCore/QVector>
#include <QtWidgets/QLabel>

class QServerRowSizes;
class QTextLayout;

// The word-wrapped state label of a row. Every state answer changes the texts of all rows, and
// each change makes the list's layouts ask every label for its sizes again, which a word-wrapped
// label answers by laying its text out anew; a recorder has few state texts, so the answers are
// kept per text (and width) until the label's font or style changes (its other settings are made
// once, before it is laid out). A long text (a reason the recorder is not connected) takes at most
// MaxLines lines, the last one elided, and the whole text is its tooltip: the row grows with it, not
// without bound.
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

    static constexpr int MaxLines = 3;
    // The text takes more lines than it is shown with at the label's width.
    bool isElided() const;

    // In a list, the preferred width is the list's state column (see QServerRowSizes).
    void setColumn(const QServerRowSizes* column) { m_column = column; }
    // The preferred width of a plain label with this text.
    int ownWidth() const;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Hints
    {
        QSize size;
        QSize minimum;
        QHash<int, int> heights;
    };
    Hints& hints() const;
    // The height a label's text takes at a width (full), made at most MaxLines lines high.
    int cappedHeight(int width, int full) const;
    // Where the text goes in a rectangle of the label's: inside its frame, margin and indent.
    QRect textArea(const QRect& rect) const;
    // The text laid out at a width (word-wrapped as QLabel does); where each line ends, from its top.
    QVector<qreal> layOut(QTextLayout* layout, int width) const;

    mutable QHash<QString, Hints> m_hints;
    const QServerRowSizes* m_column = nullptr;
};
