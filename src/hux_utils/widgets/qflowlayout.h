#pragma once

#include <QtWidgets/QLayout>

#include <QtCore/QList>

// A row of widgets that wraps onto further lines where the width is short: each item keeps its size
// hint while a line has room for it (one wider than the whole line gets the line, down to its
// minimum), a line's spare room goes to its horizontally expanding items, a label followed by its
// buddy moves on to the next line with it where the two fit one there, and the height follows the
// width (heightForWidth). Toolbars of views that sit in a side panel as well as in a wide window lay
// out with it, so that no label or button there is squeezed below its text.
class QFlowLayout : public QLayout
{
public:
    explicit QFlowLayout(QWidget* parent = nullptr);
    ~QFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // A nested row (a label and its field) that stays on one line.
    void addLayout(QLayout* layout);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rect (or only measures when apply is false); the height used.
    int arrange(const QRect& rect, bool apply) const;
    int horizontalSpacing() const;
    int verticalSpacing() const;

    QList<QLayoutItem*> m_items;
};
