#include "quserrescuepasswordview.h"
#include "qhuxutils.h"

#include "quserviewlogic.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "users/qusermessages.h"
#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

QUserRescuePasswordView::QUserRescuePasswordView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_objectName(QUserViewLogic::objectName(viewName))
{
    Q_UNUSED(context)
    // The view stores no settings.
    delete localSettings;
    delete globalSettings;
    QWidget::setObjectName(QStringLiteral("QUserRescuePasswordView"));
    resize(400, 300);
    setWindowTitle(tr("Form"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* title = new QLabel(tr("Password"), this);
    title->setObjectName(QStringLiteral("configLabel_2"));
    QFont font = title->font();
    font.setPointSize(12);
    title->setFont(font);
    QPalette palette = title->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(105, 105, 105));
    title->setPalette(palette);
    title->setAutoFillBackground(true);
    title->setFrameShape(QFrame::NoFrame);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setMargin(10);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 2, 0);
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_button = new QPushButton(QIcon(QStringLiteral(":/icons/access.png")),
        tr("Set configuration protection password ..."), this);
    m_button->setObjectName(QStringLiteral("passwordPushButton"));
    column->addWidget(m_button);
    grid->addLayout(column, 2, 1);
    grid->addItem(new QSpacerItem(68, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    grid->addItem(new QSpacerItem(20, 119, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
    connect(m_button, &QPushButton::clicked, this, &QUserRescuePasswordView::applyChanges);
}

void QUserRescuePasswordView::applyChanges()
{
    bool ok = false;
    const QString password = QModalPrompts::getText(
        this, tr("Set password"), tr("Enter password:"), QLineEdit::PasswordEchoOnEdit, QString(), &ok);
    if (!ok)
        return;
    if (password.isEmpty())
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("Information"),
            tr("Password will be reset. No password will be required to access application configuration on "
               "this machine."));
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfUserSetRescuePassword* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().password = password;
    const bool done = executeObjectCmd(m_objectName, cmd, this, m_app);
    cmd->release();
    if (done && !password.isEmpty())
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("Information"),
            tr("Password was set. This password will be required to access application configuration on this "
               "machine. When database is configured you will be able to add standard administration "
               "accounts."));
}
