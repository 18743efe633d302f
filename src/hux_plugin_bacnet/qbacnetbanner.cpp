#include "qbacnetbanner.h"
#include "qobjectviewpoll.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"

#include <QtGui/QPalette>
#include <QtWidgets/QLabel>

void styleBacnetBanner(QLabel* label)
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

IfObjectProxy* lookUpBacnetProxy(HuxInterface* app, const QString& viewName, QString* name)
{
    const QString proxyName = viewObjectName(viewName);
    if (name)
        *name = proxyName;
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects())
        return nullptr;
    // Named as in the views, so that the logged assertion reads as theirs.
    HuxInterface* m_app = app;
    IfObjectProxy* m_proxy = nullptr;
    if (!Q_VERIFYL(m_app->core()->objects()->object(proxyName, &m_proxy)))
        return nullptr;
    return m_proxy;
}
