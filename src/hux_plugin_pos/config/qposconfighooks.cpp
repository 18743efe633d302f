#include "config/qposconfighooks.h"
#include "dialogs/qmodalloops.h"

#include "qhuxutils.h"
#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QDialog>

namespace {

QPosConfigHooks::Hooks& hooks()
{
    static QPosConfigHooks::Hooks h;
    return h;
}

} // namespace

void QPosConfigHooks::set(const Hooks& h) { hooks() = h; }

void QPosConfigHooks::reset() { hooks() = Hooks(); }

QMessageBox::StandardButton QPosConfigHooks::message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    if (hooks().message)
        return hooks().message(icon, parent, title, text, buttons);
    return QHuxUtils::showMessage(icon, parent, title, text, buttons, QMessageBox::NoButton);
}

bool QPosConfigHooks::askText(QWidget* parent, const QString& title, const QString& label, QString& text)
{
    if (hooks().text)
        return hooks().text(parent, title, label, text);
    bool ok = false;
    const QString answer = QModalPrompts::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

bool QPosConfigHooks::askNumber(QWidget* parent, const QString& title, const QString& label, int& value, int min, int max)
{
    value = qBound(min, value, max);
    if (hooks().number)
        return hooks().number(parent, title, label, value, min, max);
    bool ok = false;
    const int answer = QModalPrompts::getInt(parent, title, label, value, min, max, 1, &ok);
    if (ok)
        value = answer;
    return ok;
}

int QPosConfigHooks::runDialog(QDialog* dialog)
{
    if (!dialog)
        return 0;
    return hooks().dialog ? hooks().dialog(dialog) : QModalLoops::execDialog(dialog);
}
