#pragma once

#include <QtCore/QPointF>
#include <QtGui/QImage>

// The three pictures a zone layer paints once when its display starts and turns for each counting
// line and direction dial: arrows A and B (48 x 48) and the dial arrow (64 x 64), RGBA 8888.
class QVcaUdpIndicatorImages
{
public:
    // From the program's "icons:arrow.png".
    void create();
    // From a given upward arrow picture (a missing one leaves only the letters).
    void create(const QImage& arrow);

    const QImage& arrowA() const { return m_arrowA; }
    const QImage& arrowB() const { return m_arrowB; }
    const QImage& dialArrow() const { return m_dialArrow; }

    // Arrow A for the segment from a to b: turned so that it points away from the line on the
    // right-hand side of a walker from a to b; B points away on the left.
    QImage rotatedArrowA(const QPointF& a, const QPointF& b) const;
    QImage rotatedArrowB(const QPointF& a, const QPointF& b) const;
    // The dial arrow turned by -degrees (counter-clockwise on the screen for positive degrees).
    QImage rotatedDialArrow(int degrees) const;

private:
    QImage m_arrowA;
    QImage m_arrowB;
    QImage m_dialArrow;
};
