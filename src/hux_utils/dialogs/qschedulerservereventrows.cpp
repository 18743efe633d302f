#include "dialogs/qschedulerservereventrows.h"

#include "dialogs/qscheduleritemconfigview.h"
#include "interfaces/apploginterface.h"
#include "texts/qeventtexts.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace {

constexpr int AlarmType = 100;

} // namespace

void QSchedulerServerEventRows::makeFilter(QWidget* dialog, const char* context)
{
    const auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    type = new QComboBox(dialog);
    type->setObjectName(QStringLiteral("eventTypeComboBox"));
    severity = new QComboBox(dialog);
    severity->setObjectName(QStringLiteral("severityComboBox"));
    severity->addItems({ tr("All"), tr("Report"), tr("Normal"), tr("Warning"), tr("Critical") });
    source = new QSpinBox(dialog);
    source->setObjectName(QStringLiteral("sourceNumberSpinBox"));
    source->setRange(0, 99);
    source->setSpecialValueText(tr("All"));
    user = new QLineEdit(dialog);
    user->setObjectName(QStringLiteral("userLineEdit"));
}

QHBoxLayout* QSchedulerServerEventRows::makeServerRow(QSchedulerItemConfigView* dialog, const char* context)
{
    server = new QComboBox(dialog);
    server->setObjectName(QStringLiteral("dvrComboBox"));
    remoteButton = new QToolButton(dialog);
    remoteButton->setObjectName(QStringLiteral("remoteElementButton"));
    remoteButton->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    remoteButton->setText(QCoreApplication::translate(context, "Add remote element..."));
    remoteButton->setToolTip(QCoreApplication::translate(context, "Add remote element..."));
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addWidget(server, 1);
    row->addWidget(remoteButton);
    QObject::connect(
        remoteButton, &QToolButton::clicked, dialog, &QSchedulerItemConfigView::addRemoteElements);
    return row;
}

void QSchedulerServerEventRows::fillTypes(const char* context, const std::function<bool(int type)>& offered)
{
    type->clear();
    type->addItem(QCoreApplication::translate(context, "All"), 0);
    for (int t : dvrEventTypes()) {
        if (t != AlarmType && (!offered || offered(t)))
            type->addItem(dvrEventTypeName(t), t);
    }
}

QString QSchedulerServerEventRows::chosenServer() const
{
    return server->currentIndex() >= 0 ? server->currentData().toString() : QString();
}

void schedulerViewAssert(HuxInterface* app, const QString& text)
{
    if (app && app->log())
        app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}
