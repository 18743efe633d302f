#include "qeditdvrdialog.h"

#include "app/connection/qaddressfields.h"
#include "dialogs/qviewhooks.h"
#include "texts/qportnumber.h"
#include "widgets/qformwidgets.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit* keptField(const char* name, const QString& text, bool password, QWidget* parent)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setPlaceholderText(QEditDvrDialog::tr("Don't change ..."));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    edit->setText(text);
    return edit;
}

} // namespace

QEditDvrDialog::QEditDvrDialog(const QDvrInfo& dvr, bool simple, QWidget* parent)
    : QDialog(parent)
    , m_simple(simple)
{
    setObjectName(QStringLiteral("QEditDvrDialog"));
    setWindowTitle(tr("DVR data"));
    resize(380, 507);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_result.dvrId = dvr.dvrId;

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    const auto row = [&](const QString& text, const char* name, QWidget* field) {
        auto* label = named(new QLabel(text, this), name);
        form->addRow(label, field);
        return label;
    };
    m_nameLineEdit = named(new QLineEdit(dvr.name, this), "nameLineEdit");
    row(tr("Name:"), "nameLabel", m_nameLineEdit);
    m_descriptionTextEdit = named(new QPlainTextEdit(dvr.description, this), "descriptionTextEdit");
    row(tr("Description:"), "descriptionLabel", m_descriptionTextEdit);
    m_addressLineEdit = named(new QLineEdit(dvr.address, this), "addressLineEdit");
    row(tr("Address:"), "addressLabel", m_addressLineEdit);
    m_portSpinBox = named(new QSpinBox(this), "portSpinBox");
    m_portSpinBox->setRange(1, QPortNumber::MaxPair);
    m_portSpinBox->setValue(9000);
    // A stored port outside 1 to 65535 (a server added with backup port 0) shows as it is, and OK
    // refuses it with the reason.
    showPort(m_portSpinBox, dvr.port);
    row(tr("Port:"), "portLabel", m_portSpinBox);
    m_backupPortSpinBox = named(new QSpinBox(this), "backupPortSpinBox");
    m_backupPortSpinBox->setRange(1, 65535);
    m_backupPortSpinBox->setValue(4000);
    showPort(m_backupPortSpinBox, dvr.backupPort);
    QLabel* backupPortLabel = row(tr("Backup port *:"), "backupPortLabel", m_backupPortSpinBox);
    m_adminLoginLineEdit = keptField("adminLoginLineEdit", dvr.adminLogin, false, this);
    QLabel* adminLoginLabel = row(tr("Admin login:"), "adminLoginLabel", m_adminLoginLineEdit);
    m_adminPasswordLineEdit = keptField("adminPasswordLineEdit", dvr.adminPassword, true, this);
    QLabel* adminPasswordLabel = row(tr("Admin password:"), "adminPasswordLabel", m_adminPasswordLineEdit);
    m_userLoginLineEdit = keptField("userLoginLineEdit", dvr.userLogin, false, this);
    QLabel* userLoginLabel = row(tr("User login:"), "userLoginLabel", m_userLoginLineEdit);
    m_userPasswordLineEdit = keptField("userPasswordLineEdit", dvr.userPassword, true, this);
    QLabel* userPasswordLabel = row(tr("User password:"), "userPasswordLabel", m_userPasswordLineEdit);
    auto* note = named(
        new QLabel(tr("* if you are using multiple instance DVR installation make sure that the backup "
                      "port matches selected instace backup port."),
            this),
        "backupDescriptionLabel");
    note->setWordWrap(true);
    form->addRow(note);
    auto* buttons
        = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this),
            "buttonBox");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QEditDvrDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QEditDvrDialog::reject);

    if (dvr.type == 0 || simple) {
        for (QWidget* w : std::initializer_list<QWidget*> {
                 userLoginLabel, m_userLoginLineEdit, userPasswordLabel, m_userPasswordLineEdit })
            w->hide();
    }
    if (dvr.type == 2) {
        backupPortLabel->hide();
        m_backupPortSpinBox->hide();
        note->hide();
    }
    if (simple) {
        adminLoginLabel->setText(tr("Login:"));
        adminPasswordLabel->setText(tr("Password:"));
    }
}

QString QEditDvrDialog::addressRefusal(QLineEdit* address, QSpinBox* port)
{
    if (address->text().trimmed().isEmpty()) {
        address->setFocus();
        return tr("DVR address cannot be empty!");
    }
    // The recorder's second socket is on the next port.
    return QAddressFields::take(address, port, QPortNumber::MaxPair);
}

void QEditDvrDialog::accept()
{
    QString why = addressRefusal(m_addressLineEdit, m_portSpinBox);
    // The backup port goes to the server with the rest (a hidden field keeps what was stored).
    if (why.isEmpty() && !m_backupPortSpinBox->isHidden())
        why = takePort(m_backupPortSpinBox, tr("backup port"));
    if (!why.isEmpty()) {
        QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"), why, QMessageBox::Ok);
        return;
    }
    m_result.name = m_nameLineEdit->text();
    m_result.description = m_descriptionTextEdit->toPlainText();
    m_result.address = m_addressLineEdit->text();
    m_result.port = m_portSpinBox->value();
    m_result.backupPort = m_backupPortSpinBox->value();
    m_result.adminLogin = m_adminLoginLineEdit->text();
    m_result.adminPassword = m_adminPasswordLineEdit->text();
    m_result.userLogin = m_userLoginLineEdit->text();
    m_result.userPassword = m_userPasswordLineEdit->text();
    QDialog::accept();
}
