#include "widgets/qconfigheaderlabel.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtWidgets/QLabel>

QLabel* makeConfigHeaderLabel(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
        palette.setColor(group, QPalette::WindowText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    label->setPalette(palette);
    // The application's style sheet would otherwise win over the palette.
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgb(105, 105, 105); }"
                                        "QLabel:disabled { color: rgb(120, 120, 120); }"));
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMargin(10);
    return label;
}

QLabel* makeTallConfigHeaderLabel(const QString& text, const QString& objectName, QWidget* parent)
{
    QLabel* label = makeConfigHeaderLabel(text, objectName, parent);
    label->setMinimumHeight(40);
    return label;
}
