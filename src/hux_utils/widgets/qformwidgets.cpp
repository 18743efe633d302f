#include "widgets/qformwidgets.h"

#include "texts/qportnumber.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

QLabel* makeNamedLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

QLineEdit* makeNamedLineEdit(const char* objectName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

QSpinBox* makePortSpinBox(const char* objectName, int port, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setRange(MinPort, MaxPort);
    box->setValue(port);
    return box;
}

QString portRefusal(const QString& port, const QString& name, int maxPort)
{
    bool number = false;
    const qint64 value = port.trimmed().toLongLong(&number);
    if (number && QPortNumber::fits(value, maxPort))
        return QString();
    const QString shown = number ? QString::number(value) : QStringLiteral("\"%1\"").arg(port.left(20));
    return QCoreApplication::translate(
        "QFormWidgets", "The %1 %2 is not a number from 1 to %3: enter the port the server listens on.")
        .arg(name.isEmpty() ? QCoreApplication::translate("QFormWidgets", "port") : name, shown)
        .arg(maxPort);
}

QString portRefusal(int port, const QString& name, int maxPort)
{
    return portRefusal(QString::number(port), name, maxPort);
}

QString takePort(QSpinBox* port, const QString& name, int maxPort)
{
    const QString why = portRefusal(port->value(), name, maxPort);
    if (!why.isEmpty()) {
        port->setFocus();
        port->selectAll();
    }
    return why;
}

QString takePort(QLineEdit* port, const QString& name, int maxPort)
{
    const QString why = portRefusal(port->text(), name, maxPort);
    if (!why.isEmpty()) {
        port->setFocus();
        port->selectAll();
    }
    return why;
}

void showPort(QSpinBox* port, int stored)
{
    port->setRange(qMin(MinPort, stored), qMax(MaxPort, stored));
    port->setValue(stored);
}

QPushButton* makeIconButton(const QString& text, const char* objectName, const char* icon, QWidget* parent)
{
    auto* button = new QPushButton(QIcon(QString::fromLatin1(icon)), text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

QPushButton* addIconButton(
    QBoxLayout* row, const QString& text, const char* objectName, const char* icon, QWidget* parent)
{
    QPushButton* button = makeIconButton(text, objectName, icon, parent);
    row->addWidget(button);
    return button;
}

QDialogButtonBox* addOkCancelButtons(QDialog* dialog, QBoxLayout* layout)
{
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
