#include "app/qhuxwizard.h"
#include "qhuxutils.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/dealerdatainterface.h"
#include "ifapp.h"
#include "app/qadminmanager.h"
#include "qassert.h"
#include "app/qcmdline.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "app/qhuxstyle.h"
#include "app/qlanguagecombobox.h"
#include "services/settings/qsettingslocal.h"
#include "windows/qwindowlistwidget.h"
#include "windows/qwindowmanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWizardPage>

namespace {

QString form(const char* text) { return QCoreApplication::translate("QHuxWizardClass", text); }

QWizardPage* makePage(const char* name, int margin, QVBoxLayout** layout)
{
    auto* page = new QWizardPage;
    page->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(page);
    box->setSpacing(6);
    box->setContentsMargins(margin, margin, margin, margin);
    *layout = box;
    return page;
}

struct PageText
{
    const char* title;
    const char* subTitle;
};

const PageText PageTexts[] = {
    { QT_TRANSLATE_NOOP("QHuxWizardClass", "Hux configuration wizard"),
        QT_TRANSLATE_NOOP("QHuxWizardClass", " Wizard is password protected !") },
    { QT_TRANSLATE_NOOP("QHuxWizardClass", "Welcome to Hux configuration wizard !"),
        QT_TRANSLATE_NOOP("QHuxWizardClass",
            "Hux wizard provides a quick way to configure basic settings of Hux client application.") },
    { QT_TRANSLATE_NOOP("QHuxWizardClass", "Administrator password"),
        QT_TRANSLATE_NOOP("QHuxWizardClass", "Choose if you want to protect Hux client settings with password.") },
    { QT_TRANSLATE_NOOP("QHuxWizardClass", "User interface style"),
        QT_TRANSLATE_NOOP("QHuxWizardClass", "Choose your preferred user interface style.") },
    { QT_TRANSLATE_NOOP("QHuxWizardClass", "Hux startup settings"),
        QT_TRANSLATE_NOOP("QHuxWizardClass",
            "Select application windows you want to use ( right button click shows context menu ) and choose if you "
            "want to connect automatically with first address in addressbook.") },
    { QT_TRANSLATE_NOOP("QHuxWizardClass", "Hux configuration wizard"),
        QT_TRANSLATE_NOOP("QHuxWizardClass", "Click 'Finish' to close the wizard and run Hux client application.") },
};

} // namespace

bool QHuxWizard::isWizardRequested(CmdLineInterface* cmdLine)
{
    QSettingsLocal settings(QStringLiteral("wizardSettings"));
    if (settings.value(QStringLiteral("showWizard"), true).toBool())
        return true;
    return cmdLine && cmdLine->parameters().contains(QStringLiteral("wizard"));
}

void QHuxWizard::setShowWizard(bool show)
{
    QSettingsLocal settings(QStringLiteral("wizardSettings"));
    settings.setValue(QStringLiteral("showWizard"), show);
}

QHuxWizard::QHuxWizard(QHux* app, QWidget* parent)
    : QWizard(parent)
    , m_app(app)
{
    Q_ASSERTL(app);
    setObjectName(QStringLiteral("QHuxWizardClass"));
    // No fixed minimum: the layout's keeps every page's texts whole.
    resize(586, 430);
    setWizardStyle(QWizard::ModernStyle);
    if (app && app->dealers())
        setWindowIcon(QIcon(app->dealers()->dealerBitmap()));

    QVBoxLayout* box = nullptr;
    QWizardPage* login = makePage("wizardLoginPage", 11, &box);
    m_loginLabel = new QLabel(login);
    m_loginLabel->setObjectName(QStringLiteral("loginLabel"));
    m_loginEdit = new QLineEdit(login);
    m_loginEdit->setObjectName(QStringLiteral("loginLineEdit"));
    m_loginEdit->setEchoMode(QLineEdit::Password);
    m_loginWrong = new QLabel(login);
    m_loginWrong->setObjectName(QStringLiteral("loginWrongLabel"));
    m_loginWrong->setTextFormat(Qt::RichText);
    m_loginWrong->setAlignment(Qt::AlignCenter);
    box->addStretch();
    box->addWidget(m_loginLabel);
    box->addWidget(m_loginEdit);
    box->addWidget(m_loginWrong);
    box->addStretch();
    setPage(LoginPage, login);

    QWizardPage* language = makePage("wizardLanguagePage", 30, &box);
    m_languageLabel = new QLabel(language);
    m_languageLabel->setObjectName(QStringLiteral("chooseLanguageLabel"));
    m_language = new QLanguageComboBox(language);
    m_language->setObjectName(QStringLiteral("chooseLanguageComboBox"));
    m_language->setMaximumWidth(250);
    box->addStretch();
    box->addWidget(m_languageLabel);
    box->addWidget(m_language);
    box->addStretch();
    setPage(LanguagePage, language);

    QWizardPage* admin = makePage("wizardAdminPage", 11, &box);
    m_setPassword = new QCheckBox(admin);
    m_setPassword->setObjectName(QStringLiteral("setPasswordCheckBox"));
    m_passwordLabel = new QLabel(admin);
    m_passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    m_password = new QLineEdit(admin);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaximumWidth(250);
    m_password->setEnabled(false);
    box->addStretch();
    box->addWidget(m_setPassword);
    box->addWidget(m_passwordLabel);
    box->addWidget(m_password);
    box->addStretch();
    setPage(AdminPage, admin);

    QWizardPage* style = makePage("wizardStylePage", 11, &box);
    m_styleLabel = new QLabel(style);
    m_huxStyle = new QRadioButton(style);
    m_huxStyle->setObjectName(QStringLiteral("huxStyleRadioButton"));
    m_windowsStyle = new QRadioButton(style);
    m_windowsStyle->setObjectName(QStringLiteral("windowsStyleRadioButton"));
    box->addStretch();
    box->addWidget(m_styleLabel);
    box->addWidget(m_huxStyle);
    box->addWidget(m_windowsStyle);
    box->addStretch();
    setPage(StylePage, style);

    QWizardPage* windows = makePage("wizardWindowsPage", 30, &box);
    m_windowsLabel = new QLabel(windows);
    m_windows = new QWindowListWidget(windows);
    m_windows->setObjectName(QStringLiteral("windowListWidget"));
    m_autoConnect = new QCheckBox(windows);
    m_autoConnect->setObjectName(QStringLiteral("autoConnectCheckBox"));
    box->addWidget(m_windowsLabel);
    box->addWidget(m_windows);
    box->addWidget(m_autoConnect);
    setPage(WindowsPage, windows);

    QWizardPage* finish = makePage("wizardFinishPage", 11, &box);
    m_finished = new QLabel(finish);
    m_finished->setFont(QFont(QStringLiteral("Segoe UI"), 24));
    m_finished->setTextFormat(Qt::PlainText);
    m_finished->setAlignment(Qt::AlignCenter);
    box->addStretch();
    box->addWidget(m_finished);
    box->addStretch();
    setPage(FinishPage, finish);
    retranslate();

    connect(this, &QWizard::currentIdChanged, this, [this] { QTimer::singleShot(0, this, &QHuxWizard::fitSubTitle); });
    connect(m_huxStyle, &QRadioButton::clicked, this, &QHuxWizard::setStyleSheetOn);
    connect(m_windowsStyle, &QRadioButton::clicked, this, &QHuxWizard::setStyleSheetOff);
    connect(this, &QWizard::accepted, this, &QHuxWizard::saveWizardSettings);
    connect(m_setPassword, &QCheckBox::clicked, this, &QHuxWizard::enablePasswordControl);
    connect(m_loginEdit, &QLineEdit::textChanged, this, &QHuxWizard::loginTextChanged);

    // 1.-7.
    m_loginWrong->hide();
    if (!app)
        return;
    if (app->core())
        m_language->setLanguage(app->core()->language());
    const bool protectedSettings = app->adminManager()->isEnabled();
    m_setPassword->setChecked(protectedSettings);
    m_password->setEnabled(protectedSettings);
    m_windows->setWindows(app->windowManager()->startupWindows());
    const bool dark = app->style() && app->style()->currentStyle() == QLatin1String("hux");
    m_huxStyle->setChecked(dark);
    m_windowsStyle->setChecked(!dark);
    setStartId(protectedSettings ? LoginPage : LanguagePage);
    // Only styles whose sheet loaded are offered; without either the page goes.
    const QStringList loaded = app->style() ? app->style()->styleNames() : QStringList();
    m_huxStyle->setVisible(loaded.contains(QStringLiteral("hux")));
    m_windowsStyle->setVisible(loaded.contains(QStringLiteral("win")));
    const bool offered = m_huxStyle->isVisibleTo(style) || m_windowsStyle->isVisibleTo(style);
    if (!offered || !app->commandLine()->value(QStringLiteral("hux.style"), QString()).toString().isEmpty())
        removePage(StylePage);
}

void QHuxWizard::retranslate()
{
    setWindowTitle(form("Hux wizard"));
    for (int id = LoginPage; id <= FinishPage; ++id) {
        if (QWizardPage* p = page(id)) {
            p->setTitle(form(PageTexts[id - 1].title));
            p->setSubTitle(form(PageTexts[id - 1].subTitle));
        }
    }
    m_loginLabel->setText(form("Enter password :"));
    m_loginWrong->setText(QStringLiteral("<span style=\" font-size:8pt; font-weight:600; color:#aa0000;\">%1</span>")
                              .arg(form("Wrong password !")));
    m_languageLabel->setText(form("Choose your language :"));
    m_setPassword->setText(form("Protect application settings with password"));
    m_passwordLabel->setText(form("Enter password :"));
    m_styleLabel->setText(form("User interface style :"));
    m_huxStyle->setText(form("Dark"));
    m_windowsStyle->setText(form("Light"));
    m_windowsLabel->setText(form("Available application windows :"));
    m_autoConnect->setText(form("Do not show the profile list on the start but immediately open the first profile."));
    m_finished->setText(form("Wizard has finished."));
}

bool QHuxWizard::validateCurrentPage()
{
    const QString name = currentPage() ? currentPage()->objectName() : QString();
    if (name == QLatin1String("wizardLoginPage")) {
        if (!m_app->adminManager()->logIn(m_loginEdit->text())) {
            m_loginWrong->show();
            return false;
        }
    } else if (name == QLatin1String("wizardWindowsPage")) {
        if (m_windows->windows().enabledCount() == 0) {
            warn(tr("No windows selected ! Select at least one window."));
            return false;
        }
    } else if (name == QLatin1String("wizardAdminPage")) {
        if (m_setPassword->isChecked() && m_password->text().isEmpty()) {
            warn(tr("No password set. Enter password or turn password protection off to proceed."));
            return false;
        }
    }
    return true;
}

// The header's subtitle label wraps but the header keeps the height of fewer lines; the label is
// given the height its text needs at its width, and the header grows with it, its margin below the
// label kept (a label taller than the header was cut at the header's bottom).
void QHuxWizard::fitSubTitle()
{
    const QString text = currentPage() ? currentPage()->subTitle() : QString();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->wordWrap() && label->text() == text && label->isVisible()) {
            const int need = label->heightForWidth(label->width());
            if (need > label->height())
                label->setMinimumHeight(need);
            QWidget* header = label->parentWidget();
            if (header && header != this) {
                const int below = qMax(0, header->height() - label->geometry().bottom() - 1);
                const int height = label->y() + qMax(need, label->height()) + below;
                if (height > header->height())
                    header->setMinimumHeight(height);
            }
        }
    }
}

void QHuxWizard::resizeEvent(QResizeEvent* event)
{
    QWizard::resizeEvent(event);
    QTimer::singleShot(0, this, &QHuxWizard::fitSubTitle);
}

void QHuxWizard::warn(const QString& text)
{
    QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Hux wizard"), text, QMessageBox::Ok);
}

void QHuxWizard::loginTextChanged()
{
    m_loginWrong->hide();
    m_app->adminManager()->logOut();
}

void QHuxWizard::enablePasswordControl(bool enable) { m_password->setEnabled(enable); }

void QHuxWizard::setStyleSheetOn() { Q_ASSERTL(m_app->style()->setAppStyle(QStringLiteral("hux"))); }

void QHuxWizard::setStyleSheetOff() { Q_ASSERTL(m_app->style()->setAppStyle(QStringLiteral("win"))); }

void QHuxWizard::saveWizardSettings()
{
    if (!m_password->text().isEmpty())
        m_app->adminManager()->setPassword(m_password->text());
    m_app->adminManager()->setEnabled(m_setPassword->isChecked());
    m_app->windowManager()->setStartupWindows(m_windows->windows());
    m_app->connectionManager()->setAutoConnect(m_autoConnect->isChecked());
    setShowWizard(false);
}

void QHuxWizard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        setButtonText(QWizard::BackButton, QCoreApplication::translate("QWizard", "< &Back"));
        setButtonText(QWizard::NextButton, QCoreApplication::translate("QWizard", "&Next >"));
        setButtonText(QWizard::FinishButton, QCoreApplication::translate("QWizard", "&Finish"));
        setButtonText(QWizard::CancelButton, QCoreApplication::translate("QWizard", "Cancel"));
        return;
    }
    QWizard::changeEvent(event);
}
