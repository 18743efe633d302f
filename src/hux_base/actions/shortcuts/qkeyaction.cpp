#include "actions/shortcuts/qkeyaction.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

QKeyAction::QKeyAction(HuxInterface* app, QObject* parent, const QString& name, int key, const QString& text)
    : QAction(parent)
    , m_app(app)
    , m_key(key)
    , m_name(name)
    , m_text(text)
{
    setText(name);
    setCheckable(true);
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("keyboard")));
    connect(this, &QAction::toggled, this, &QKeyAction::invokeAction);
}

void QKeyAction::invokeAction(bool checked)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    QCoreApplication::postEvent(focus,
        new QKeyEvent(checked ? QEvent::KeyPress : QEvent::KeyRelease, m_key, Qt::NoModifier, m_text, false, 1));
}
