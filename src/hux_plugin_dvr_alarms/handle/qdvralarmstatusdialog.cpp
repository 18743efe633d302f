#include "handle/qdvralarmstatusdialog.h"

#include "qdvralarmmanager.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

QDvrAlarmStatusDialog::QDvrAlarmStatusDialog(
    QDvrAlarmManager* manager, const QString& comment, int status, QWidget* parent)
    : QDialog(parent)
    , m_alarmManager(manager)
    , m_comment(comment)
    , m_status(status)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmStatusDialog"));
    resize(354, 212);
    setWindowTitle(tr("Alarm status"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    auto* label = new QLabel(tr("Alarm status:"), this);
    label->setObjectName(QStringLiteral("alarmStatusLabel"));
    m_statusBox = new QComboBox(this);
    m_statusBox->setObjectName(QStringLiteral("statusComboBox"));
    form->addRow(label, m_statusBox);
    m_messageEdit = new QPlainTextEdit(this);
    m_messageEdit->setObjectName(QStringLiteral("messageTextEdit"));
    form->addRow(m_messageEdit);
    vertical->addLayout(form);
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    vertical->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDvrAlarmStatusDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDvrAlarmStatusDialog::reject);
    setTabOrder(m_statusBox, m_messageEdit);

    m_statusBox->clear();
    if (m_alarmManager) {
        const QMap<int, QString> names = m_alarmManager->closableStatusNames();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            m_statusBox->addItem(it.value(), it.key());
    }
    m_messageEdit->setPlainText(comment);
    m_statusBox->setCurrentIndex(m_statusBox->findData(status));
}

void QDvrAlarmStatusDialog::accept()
{
    if (m_statusBox->currentIndex() < 0) {
        reject();
        return;
    }
    m_comment = m_messageEdit->toPlainText();
    m_status = m_statusBox->currentData().toInt();
    QDialog::accept();
}
