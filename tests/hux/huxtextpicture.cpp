// Writes a text as the program's widgets draw it: black on white in a PNG as high as the font's line,
// with room on both sides. Started by a road on the display of the program it looks at, so that the
// same fonts, resolution and hinting make the same pixels, which the road then finds on a screenshot.
//
//     huxtextpicture <out.png> <family> <point size> <text>

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool sized = false;
    const int points = args.size() == 5 ? args.at(3).toInt(&sized) : 0;
    if (!sized || points <= 0 || args.at(4).isEmpty()) {
        std::fprintf(stderr, "usage: huxtextpicture <out.png> <family> <point size> <text>\n");
        return 2;
    }
    const QFont font(args.at(2), points);
    const QFontMetrics metrics(font);
    const QString text = args.at(4);
    // Room on both sides: a glyph may reach past its advance (the hook of a "J" left of the pen).
    const int margin = metrics.height();
    QImage picture(metrics.horizontalAdvance(text) + 2 * margin, metrics.height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(margin, metrics.ascent(), text);
    painter.end();
    return picture.save(args.at(1), "PNG") ? 0 : 1;
}
