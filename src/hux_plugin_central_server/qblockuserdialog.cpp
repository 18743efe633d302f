#include "qblockuserdialog.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

QBlockUserDialog::QBlockUserDialog(
    QWidget* parent, const QString& login, const QString& address, qint64 endTime)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Add blockade"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("blockadeTypeComboBox"));
    m_type->addItems(
        { tr("Block user"), tr("Block IP address"), tr("Block user connecting from IP address") });
    form->addRow(tr("Type:"), m_type);
    m_loginLabel = new QLabel(tr("Login:"), this);
    m_loginLabel->setObjectName(QStringLiteral("loginLabel"));
    m_loginEdit = new QLineEdit(this);
    m_loginEdit->setObjectName(QStringLiteral("loginEdit"));
    form->addRow(m_loginLabel, m_loginEdit);
    m_ipLabel = new QLabel(tr("IP address:"), this);
    m_ipLabel->setObjectName(QStringLiteral("ipLabel"));
    m_ipEdit = new QLineEdit(this);
    m_ipEdit->setObjectName(QStringLiteral("ipEdit"));
    form->addRow(m_ipLabel, m_ipEdit);
    m_dateTimeEdit = new QDateTimeEdit(this);
    m_dateTimeEdit->setObjectName(QStringLiteral("dateTimeEdit"));
    m_dateTimeEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_dateTimeEdit->setCalendarPopup(true);
    form->addRow(tr("Block until:"), m_dateTimeEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The start of the next whole minute (midnight of the next day after 23:59).
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    const QDateTime earliest = minute.addSecs(60);
    m_dateTimeEdit->setMinimumDateTime(earliest);
    m_dateTimeEdit->setDateTime(earliest);

    if (!login.isEmpty())
        m_loginEdit->setText(login);
    if (!address.isEmpty())
        m_ipEdit->setText(address);
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QBlockUserDialog::blockadeTypeChanged);
    m_type->setCurrentIndex(BlockUser);
    blockadeTypeChanged(BlockUser);
    if (!address.isEmpty())
        m_type->setCurrentIndex(login.isEmpty() ? BlockAddress : BlockUserFromAddress);
    if (endTime > 0)
        m_dateTimeEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(endTime));
}

void QBlockUserDialog::blockadeTypeChanged(int type)
{
    if (type < BlockUser || type > BlockUserFromAddress)
        return;
    const bool loginShown = type != BlockAddress;
    const bool ipShown = type != BlockUser;
    m_loginLabel->setVisible(loginShown);
    m_loginEdit->setVisible(loginShown);
    m_ipLabel->setVisible(ipShown);
    m_ipEdit->setVisible(ipShown);
}

bool QBlockUserDialog::loginRowShown() const { return !m_loginEdit->isHidden(); }

bool QBlockUserDialog::ipRowShown() const { return !m_ipEdit->isHidden(); }

QString QBlockUserDialog::login() const
{
    return m_type->currentIndex() == BlockAddress ? QString() : m_loginEdit->text();
}

QString QBlockUserDialog::address() const
{
    return m_type->currentIndex() == BlockUser ? QString() : m_ipEdit->text();
}

qint64 QBlockUserDialog::blockEndTime() const { return m_dateTimeEdit->dateTime().toMSecsSinceEpoch(); }
