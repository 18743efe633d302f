#include "qnautrelbanner.h"

#include <QtGui/QPalette>
#include <QtWidgets/QLabel>

void styleNautrelBanner(QLabel* label)
{
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->setAutoFillBackground(true);
    label->setMargin(10);
    label->setIndent(1);
    QPalette palette = label->palette();
    const QColor white(255, 255, 255), grey(105, 105, 105), disabled(120, 120, 120);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, white);
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::Window, grey);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Base, grey);
    palette.setColor(QPalette::Disabled, QPalette::Window, grey);
    label->setPalette(palette);
}
