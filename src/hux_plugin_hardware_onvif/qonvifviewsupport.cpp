#include "qonvifviewsupport.h"
#include "qobjectviewpoll.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

namespace QOnvifViews {

QString ipv4Pattern()
{
    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    return QStringLiteral("^") + octet + QStringLiteral("\\.") + octet + QStringLiteral("\\.") + octet
        + QStringLiteral("\\.") + octet + QStringLiteral("$");
}

QRegularExpressionValidator* makeIpv4Validator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(ipv4Pattern()), parent);
}

QLabel* makeHeader(const QString& text, int pointSize, int margin, int indent, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setMargin(margin);
    label->setIndent(indent);
    return label;
}

QString objectOfViewName(const QString& viewName)
{
    return viewObjectName(viewName);
}

void connectHostApply(QWidget* host, QObject* view, const char* slot)
{
    if (!host)
        return;
    host->setProperty("applyButton", true);
    if (host->metaObject()->indexOfSignal("apply()") >= 0)
        QObject::connect(host, SIGNAL(apply()), view, slot);
}

} // namespace QOnvifViews

#include "interfaces/iconmanagerinterface.h"

#include <QtGui/QIcon>

QIcon QOnvifViews::icon(HuxInterface* app, const QString& name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}
