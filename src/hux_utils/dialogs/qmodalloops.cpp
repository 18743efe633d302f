#include "dialogs/qmodalloops.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

namespace QModalLoops {

namespace {

// The seam's loops now running, innermost last (GUI thread only).
QList<const QWidget*>& seamLoops()
{
    static QList<const QWidget*> loops;
    return loops;
}

void step(const QPointer<QObject>& context, int intervalMs, const std::function<void()>& then,
    const std::function<void(QWidget*)>& ended)
{
    if (!context)
        return;
    if (QWidget* widget = innermost()) {
        if (ended)
            ended(widget);
        end(widget);
    } else if (!running()) {
        if (then)
            then();
        return;
    }
    QTimer::singleShot(intervalMs, context, [context, intervalMs, then, ended] {
        step(context, intervalMs, then, ended);
    });
}

} // namespace

Scope::Scope(QWidget* widget)
    : m_widget(widget)
{
    seamLoops().append(widget);
}

Scope::~Scope() { seamLoops().removeOne(m_widget); }

int execDialog(QDialog* dialog)
{
    Scope scope(dialog);
    return dialog->exec();
}

QAction* execMenu(QMenu* menu, const QPoint& globalPos)
{
    Scope scope(menu);
    return menu->exec(globalPos);
}

bool running() { return !seamLoops().isEmpty() || innermost(); }

QWidget* innermost()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (qobject_cast<QDialog*>(modal) || qobject_cast<QMenu*>(modal))
        return modal;
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void end(QWidget* widget)
{
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
    else if (widget)
        widget->close();
}

void endAll(QObject* context, int intervalMs, std::function<void()> then, std::function<void(QWidget*)> ended)
{
    step(QPointer<QObject>(context), intervalMs, then, ended);
}

} // namespace QModalLoops
