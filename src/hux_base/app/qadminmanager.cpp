#include "app/qadminmanager.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QCryptographicHash>
#include <QtGui/QIcon>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

QAdminManager::QAdminManager(QObject* parent)
    : QObject(parent)
{
}

void QAdminManager::init(HuxInterface* hux)
{
    m_hux = hux;
    QSettingsLocal settings(QStringLiteral("loginInfo"));
    m_digest = settings.value(QStringLiteral("password")).toByteArray();
    m_enabled = settings.value(QStringLiteral("enabled"), false).toBool();
}

QByteArray QAdminManager::digest(const QString& password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5);
}

void QAdminManager::save()
{
    QSettingsLocal settings(QStringLiteral("loginInfo"));
    settings.setValue(QStringLiteral("password"), m_digest);
    settings.setValue(QStringLiteral("enabled"), m_enabled);
}

void QAdminManager::setLoginAllowed(bool allowed)
{
    m_loginAllowed = allowed;
    if (!allowed)
        logOut();
}

void QAdminManager::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    save();
}

void QAdminManager::setPassword(const QString& password)
{
    const QByteArray next = digest(password);
    if (next == m_digest)
        return;
    m_digest = next;
    save();
}

bool QAdminManager::logIn(const QString& password)
{
    if (m_loggedIn)
        return true;
    if (!m_loginAllowed)
        return false;
    if (m_enabled && digest(password) != m_digest)
        return false;
    m_loggedIn = true;
    emit loginChanged(true);
    return true;
}

void QAdminManager::logInWithoutPassword()
{
    if (m_loggedIn)
        return;
    m_loggedIn = true;
    emit loginChanged(true);
}

void QAdminManager::logOut()
{
    if (!m_loggedIn)
        return;
    m_loggedIn = false;
    emit loginChanged(false);
}

bool QAdminManager::checkAccess(QWidget* parent)
{
    if (m_loggedIn)
        return true;
    if (!m_loginAllowed)
        return false;
    if (m_enabled) {
        QAdminLoginDialog dialog(parent, m_hux, this);
        return QModalLoops::execDialog(&dialog) == QDialog::Accepted;
    }
    return logIn(QString());
}

QAdminLoginDialog::QAdminLoginDialog(QWidget* parent, HuxInterface* hux, AdminManagerInterface* admin)
    : QDialog(parent)
    , m_admin(admin)
{
    Q_ASSERTL(hux);
    setObjectName(QStringLiteral("QAdminLoginDialogClass"));
    resize(259, 134);
    setWindowIcon(QIcon(QStringLiteral(":/icons/locked.png")));
    setWindowTitle(tr("Administrator verification"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto* label = new QLabel(tr("Enter administrator password :"), this);
    label->setObjectName(QStringLiteral("passwordLabel"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setTextFormat(Qt::RichText);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setText(QStringLiteral("<span style=\"font-size:8pt; font-weight:600; color:#aa0000;\">%1</span>")
                         .arg(tr("Wrong password ! Please try again.")));
    m_error->hide();
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(label);
    layout->addWidget(m_password);
    layout->addWidget(m_error);
    layout->addStretch();
    layout->addWidget(line);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QAdminLoginDialog::okClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_password, &QLineEdit::textChanged, this, &QAdminLoginDialog::passwordChanged);
    // 259 px cut "Administrator verification" in the title bar.
    QHuxUtils::fitTitleBar(this);
}

void QAdminLoginDialog::okClicked()
{
    if (m_admin && m_admin->logIn(m_password->text()))
        accept();
    else
        m_error->show();
}

void QAdminLoginDialog::passwordChanged() { m_error->hide(); }
