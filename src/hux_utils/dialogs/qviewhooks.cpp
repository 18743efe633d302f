#include "dialogs/qviewhooks.h"

#include "dialogs/qmodalloops.h"
#include "dialogs/qmodalprompts.h"
#include "qhuxutils.h"

#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>

namespace QViewHooks {

namespace {

class QtTimer : public Timer
{
public:
    QtTimer(int ms, bool repeat, std::function<void()> fire)
    {
        m_timer.setSingleShot(!repeat);
        m_timer.setInterval(ms);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

std::unique_ptr<Timer> startQtTimer(QObject*, int ms, bool repeat, std::function<void()> fire)
{
    return std::make_unique<QtTimer>(ms, repeat, std::move(fire));
}

QAction* execMenu(QMenu* menu, const QPoint& at) { return QModalLoops::execMenu(menu, at); }

// As QInputDialog::getText, on the heap: the parent's deletion may take the dialog with it.
bool inputText(QWidget* parent, const QString& title, const QString& label, QString& text)
{
    bool ok = false;
    const QString answer = QModalPrompts::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return QHuxUtils::showMessage(icon, parent, title, text, buttons);
}

int execDialog(QDialog* dialog) { return QModalLoops::execDialog(dialog); }

// The check's pauses keep the GUI alive: the progress dialog paints and queued answers arrive.
bool pause(QObject* owner, int ms) { return QModalLoops::wait(owner, ms); }

TimerStarter& timerStarter()
{
    static TimerStarter value = &startQtTimer;
    return value;
}
MenuRunner& menuRunner()
{
    static MenuRunner value = &execMenu;
    return value;
}
TextPrompt& textPrompt()
{
    static TextPrompt value = &inputText;
    return value;
}
MessageBox& messageBox()
{
    static MessageBox value = &showBox;
    return value;
}
DialogRunner& dialogRunner()
{
    static DialogRunner value = &execDialog;
    return value;
}
StepWait& stepWait()
{
    static StepWait value = &pause;
    return value;
}

} // namespace

void setTimerStarter(TimerStarter starter)
{
    timerStarter() = starter ? std::move(starter) : TimerStarter(&startQtTimer);
}
std::unique_ptr<Timer> startTimer(QObject* owner, int ms, bool repeat, std::function<void()> fire)
{
    return timerStarter()(owner, ms, repeat, std::move(fire));
}

void setMenuRunner(MenuRunner runner) { menuRunner() = runner ? std::move(runner) : MenuRunner(&execMenu); }
QAction* runMenu(QMenu* menu, const QPoint& globalPos) { return menuRunner()(menu, globalPos); }

QInputDialog* makeTextPrompt(QWidget* parent, const QString& title, const QString& label, const QString& text)
{
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    dialog->setInputMode(QInputDialog::TextInput);
    // The dialog's layout keeps it at its minimum size: the field makes it as wide as the title.
    QHuxUtils::fitTitleBar(dialog);
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        const QStyle* style = dialog->style();
        const int margins
            = style->pixelMetric(QStyle::PM_LayoutLeftMargin) + style->pixelMetric(QStyle::PM_LayoutRightMargin);
        field->setMinimumWidth(qMax(field->minimumWidth(), dialog->minimumWidth() - margins));
    }
    return dialog;
}

bool showTextPrompt(QWidget* parent, const QString& title, const QString& label, QString& text)
{
    return inputText(parent, title, label, text);
}

void setTextPrompt(TextPrompt prompt) { textPrompt() = prompt ? std::move(prompt) : TextPrompt(&inputText); }
bool askText(QWidget* parent, const QString& title, const QString& label, QString& text)
{
    return textPrompt()(parent, title, label, text);
}

void setMessageBox(MessageBox box) { messageBox() = box ? std::move(box) : MessageBox(&showBox); }
QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return messageBox()(icon, parent, title, text, buttons);
}

void setDialogRunner(DialogRunner runner)
{
    dialogRunner() = runner ? std::move(runner) : DialogRunner(&execDialog);
}
int runDialog(QDialog* dialog) { return dialogRunner()(dialog); }

void setStepWait(StepWait wait) { stepWait() = wait ? std::move(wait) : StepWait(&pause); }
bool waitStep(QObject* owner, int ms) { return stepWait()(owner, ms); }

} // namespace QViewHooks
