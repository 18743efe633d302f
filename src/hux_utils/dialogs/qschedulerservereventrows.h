#pragma once

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"

#include <QtCore/QString>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSchedulerItemConfigView;
class QSpinBox;
class QToolButton;
class QWidget;

// What the dialogs of the scheduler events on a server's events share (the server event's and the
// Bolid event's): the filter's boxes under the object names their tests know, the event types they
// offer, the log line of a broken assumption and the making of their commands. Texts are translated
// in the dialog's own context.
class QSchedulerServerEventRows
{
public:
    // Makes the event type, severity, source number and user boxes, in that order (the tab chain's).
    void makeFilter(QWidget* dialog, const char* context);
    // Makes the server box and, beside it, the button that adds remote elements to the dialog.
    QHBoxLayout* makeServerRow(QSchedulerItemConfigView* dialog, const char* context);
    // "All", then every event type but the alarm's that offered passes (each one without offered).
    void fillTypes(const char* context, const std::function<bool(int type)>& offered = nullptr);
    // The server chosen in the box; empty without a choice.
    QString chosenServer() const;

    QComboBox* type = nullptr;
    QComboBox* severity = nullptr;
    QSpinBox* source = nullptr;
    QLineEdit* user = nullptr;
    QComboBox* server = nullptr;
    QToolButton* remoteButton = nullptr;
};

// A form's label under the object name the dialog's tests know.
QLabel* schedulerViewLabel(QWidget* parent, const char* objectName, const QString& text);

// A broken assumption's text to the program's log, or to qWarning without one.
void schedulerViewAssert(HuxInterface* app, const QString& text);

// A new command of the engine's message set with one reference; null, with the failure logged,
// without an engine or a type of that name.
template <class C> C* schedulerViewCommand(HuxInterface* app)
{
    C* cmd = nullptr;
    if (!app || !app->core() || !app->core()->ioManager() || !app->core()->ioManager()->create(&cmd)
        || !cmd) {
        schedulerViewAssert(app, QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return nullptr;
    }
    return cmd;
}
