#include "widgets/qformwidgets.h"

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
    box->setRange(1, 65535);
    box->setValue(port);
    return box;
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
