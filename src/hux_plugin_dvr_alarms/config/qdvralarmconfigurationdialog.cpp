#include "config/qdvralarmconfigurationdialog.h"

#include "app/qhuxfiledialog.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QStandardPaths>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

namespace {

constexpr qint64 MinuteMs = 60000;

QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

int alarmExpiryMinutes(qint64 expiresAfterMs)
{
    const qint64 minutes = expiresAfterMs / MinuteMs;
    return int(qBound<qint64>(1, minutes, 99999));
}

QDvrAlarmConfigurationDialog::QDvrAlarmConfigurationDialog(const QDvrAlarmConfiguration& configuration,
    QDvrAlarmManager* manager, HuxInterface* app, QWidget* parent, int unused)
    : QDialog(parent)
    , m_manager(manager)
    , m_app(app)
    , m_configuration(configuration)
{
    Q_UNUSED(unused)
    buildForm();
    m_actionCombo->setIconManager(app ? app->icons() : nullptr);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_usersCombo->clear();
    if (m_manager)
        m_usersCombo->addItems(m_manager->alarmHandlingUsers(this));

    // A new definition has no stored expiry to keep: what the box shows is what is stored.
    if (m_configuration.id.isEmpty()) {
        m_configuration.id = createUniqueName(QStringLiteral("DvrAlarm"));
        m_expiryEdited = true;
    }
    load();
    m_sendToNext->hide();
    connect(m_expires, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { m_expiryEdited = true; });
}

QDvrAlarmConfigurationDialog::~QDvrAlarmConfigurationDialog() = default;

void QDvrAlarmConfigurationDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmConfigurationDialog"));
    resize(457, 339);
    setWindowTitle(tr("Alarm Configuration"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(m_tabs, 0, 0, 1, 2);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 1, 0);

    auto* basic = new QWidget;
    basic->setObjectName(QStringLiteral("tab_1"));
    auto* basicForm = new QFormLayout(basic);
    basicForm->setObjectName(QStringLiteral("formLayout_3"));
    auto* nameLabel = new QLabel(tr("Name:"), basic);
    nameLabel->setObjectName(QStringLiteral("descriptionLabel"));
    m_name = new QLineEdit(basic);
    m_name->setObjectName(QStringLiteral("descriptionEdit"));
    basicForm->setWidget(0, QFormLayout::LabelRole, nameLabel);
    basicForm->setWidget(0, QFormLayout::FieldRole, m_name);
    auto* messageLabel = new QLabel(tr("Message:"), basic);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_message = new QPlainTextEdit(basic);
    m_message->setObjectName(QStringLiteral("messageTextEdit"));
    basicForm->setWidget(1, QFormLayout::LabelRole, messageLabel);
    basicForm->setWidget(1, QFormLayout::FieldRole, m_message);
    auto* severityLabel = new QLabel(tr("Severity:"), basic);
    severityLabel->setObjectName(QStringLiteral("severityLabel"));
    m_severity = new QComboBox(basic);
    m_severity->setObjectName(QStringLiteral("severityComboBox"));
    m_severity->addItems({ tr("Report"), tr("Normal"), tr("Warning"), tr("Critical") });
    m_severity->setCurrentIndex(3);
    basicForm->setWidget(3, QFormLayout::LabelRole, severityLabel);
    basicForm->setWidget(3, QFormLayout::FieldRole, m_severity);
    m_tabs->addTab(basic, tr("Basic configuration"));

    auto* advanced = new QWidget;
    advanced->setObjectName(QStringLiteral("tab_2"));
    auto* advancedForm = new QFormLayout(advanced);
    advancedForm->setObjectName(QStringLiteral("formLayout_4"));
    auto* usersLabel = new QLabel(tr("Send to users:"), advanced);
    usersLabel->setObjectName(QStringLiteral("usersLabel"));
    m_users = new QListWidget(advanced);
    m_users->setObjectName(QStringLiteral("userListWidget"));
    advancedForm->setWidget(1, QFormLayout::LabelRole, usersLabel);
    advancedForm->setWidget(1, QFormLayout::FieldRole, m_users);
    auto* userRow = new QHBoxLayout;
    userRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_usersCombo = new QComboBox(advanced);
    m_usersCombo->setObjectName(QStringLiteral("usersComboBox"));
    auto* addUserButton = new QToolButton(advanced);
    addUserButton->setObjectName(QStringLiteral("addUserButton"));
    addUserButton->setIcon(QIcon(QStringLiteral(":/icons/add.png")));
    addUserButton->setToolTip(tr("Add user"));
    auto* delUserButton = new QToolButton(advanced);
    delUserButton->setObjectName(QStringLiteral("delUserButton"));
    delUserButton->setIcon(QIcon(QStringLiteral(":/icons/delete.png")));
    delUserButton->setToolTip(tr("Remove user"));
    userRow->addWidget(m_usersCombo);
    userRow->addWidget(addUserButton);
    userRow->addWidget(delUserButton);
    advancedForm->setLayout(2, QFormLayout::FieldRole, userRow);
    m_expiresLabel = new QLabel(tr("Expires after:"), advanced);
    m_expiresLabel->setObjectName(QStringLiteral("expiresAfterLabel"));
    m_expires = new QSpinBox(advanced);
    m_expires->setObjectName(QStringLiteral("expiresAfterSpinBox"));
    m_expires->setRange(1, 99999);
    m_expires->setSuffix(tr(" min"));
    advancedForm->setWidget(3, QFormLayout::LabelRole, m_expiresLabel);
    advancedForm->setWidget(3, QFormLayout::FieldRole, m_expires);
    m_sendToNext = new QCheckBox(tr("Send to next user from list if alarm was not confirmed."), advanced);
    m_sendToNext->setObjectName(QStringLiteral("sendToNextUserCheckBox"));
    advancedForm->setWidget(4, QFormLayout::SpanningRole, m_sendToNext);
    m_tabs->addTab(advanced, tr("Advanced configuration"));

    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("tab_3"));
    auto* actionsForm = new QFormLayout(actions);
    actionsForm->setObjectName(QStringLiteral("formLayout_5"));
    auto* checklistLabel = new QLabel(tr("Checklist:"), actions);
    checklistLabel->setObjectName(QStringLiteral("executeActionLabel"));
    m_actions = new QListWidget(actions);
    m_actions->setObjectName(QStringLiteral("actionListWidget"));
    actionsForm->setWidget(0, QFormLayout::LabelRole, checklistLabel);
    actionsForm->setWidget(0, QFormLayout::FieldRole, m_actions);
    auto* actionRow = new QHBoxLayout;
    actionRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_actionCombo = new QXmlComboBox(actions);
    m_actionCombo->setObjectName(QStringLiteral("actionComboBox"));
    m_actionCombo->setEditable(true);
    auto* addActionButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add action"), actions);
    addActionButton->setObjectName(QStringLiteral("addActionButton"));
    auto* delActionButton
        = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove action"), actions);
    delActionButton->setObjectName(QStringLiteral("delActionButton"));
    actionRow->addWidget(m_actionCombo);
    actionRow->addWidget(addActionButton);
    actionRow->addWidget(delActionButton);
    actionsForm->setLayout(2, QFormLayout::FieldRole, actionRow);
    auto* soundLabel = new QLabel(tr("Play sound:"), actions);
    soundLabel->setObjectName(QStringLiteral("playSoundLabel"));
    auto* soundRow = new QHBoxLayout;
    soundRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_sound = new QLineEdit(actions);
    m_sound->setObjectName(QStringLiteral("playSoundLineEdit"));
    auto* soundButton = new QPushButton(QIcon(QStringLiteral(":/icons/folder.png")), tr("..."), actions);
    soundButton->setObjectName(QStringLiteral("soundButton"));
    soundRow->addWidget(m_sound);
    soundRow->addWidget(soundButton);
    actionsForm->setWidget(3, QFormLayout::LabelRole, soundLabel);
    actionsForm->setLayout(3, QFormLayout::FieldRole, soundRow);
    m_tabs->addTab(actions, tr("Actions"));

    QWidget* order[] = { m_tabs, m_name, m_message, m_severity, m_users, m_usersCombo, addUserButton,
        delUserButton, m_expires, m_sendToNext, m_actions, m_actionCombo, addActionButton, delActionButton,
        m_sound, soundButton };
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_tabs->setCurrentIndex(0);

    connect(soundButton, &QPushButton::clicked, this, &QDvrAlarmConfigurationDialog::getSoundFilePath);
    connect(addActionButton, &QPushButton::clicked, this, &QDvrAlarmConfigurationDialog::addAction);
    connect(delActionButton, &QPushButton::clicked, this, &QDvrAlarmConfigurationDialog::delAction);
    connect(addUserButton, &QToolButton::clicked, this, &QDvrAlarmConfigurationDialog::addUser);
    connect(delUserButton, &QToolButton::clicked, this, &QDvrAlarmConfigurationDialog::delUser);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDvrAlarmConfigurationDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QDvrAlarmConfigurationDialog::load()
{
    m_name->setText(m_configuration.name);
    m_message->setPlainText(m_configuration.message);
    m_severity->setCurrentIndex(m_configuration.severity);
    m_users->clear();
    m_users->addItems(m_configuration.users);
    m_expires->setValue(alarmExpiryMinutes(m_configuration.expiresAfter));
    m_actions->clear();
    m_actions->addItems(m_configuration.data.actions);
    m_sound->setText(m_configuration.data.sound);
}

QDvrAlarmConfiguration QDvrAlarmConfigurationDialog::configuration() const
{
    QDvrAlarmConfiguration c = m_configuration;
    c.name = m_name->text();
    c.message = m_message->toPlainText();
    // A severity the box cannot show goes back as it came.
    if (m_severity->currentIndex() >= 0)
        c.severity = m_severity->currentIndex();
    c.users = itemTexts(m_users);
    c.sendToNextUserAfterExpire = false;
    if (m_expiryEdited)
        c.expiresAfter = qint64(m_expires->value()) * MinuteMs;
    c.data.actions = itemTexts(m_actions);
    c.data.sound = m_sound->text();
    return c;
}

void QDvrAlarmConfigurationDialog::accept()
{
    if (m_name->text().isEmpty()) {
        QViewHooks::message(QMessageBox::Warning, this, tr("Unfinished configuration"),
            tr("Alarm name cannot be empty!"), QMessageBox::Ok);
        return;
    }
    m_configuration = configuration();
    if (Q_ASSERTL(m_manager) && Q_ASSERTL(!m_configuration.id.isEmpty()))
        m_manager->setConfiguration(m_configuration, this);
    QDialog::accept();
}

void QDvrAlarmConfigurationDialog::getSoundFilePath()
{
    const QString path = QHuxFileDialog::getOpenFileName(this, tr("Play Sound"),
        QStandardPaths::writableLocation(QStandardPaths::MusicLocation), tr("Sound files (*.wav)"));
    if (!path.isEmpty())
        m_sound->setText(path);
}

void QDvrAlarmConfigurationDialog::addAction()
{
    const QString action = m_actionCombo->currentText();
    if (!action.isEmpty())
        m_actions->addItem(action);
}

void QDvrAlarmConfigurationDialog::delAction()
{
    delete m_actions->currentItem();
}

void QDvrAlarmConfigurationDialog::onSaveInDatabaseEnabled(int enabled)
{
    m_expiresLabel->setEnabled(enabled);
    m_expires->setEnabled(enabled);
    m_sendToNext->setEnabled(enabled);
}

void QDvrAlarmConfigurationDialog::addUser()
{
    QString user;
    if (m_usersCombo->count() > 0) {
        user = m_usersCombo->currentText();
    } else if (!QViewHooks::askText(this, tr("Add user"), tr("User:"), user)) {
        user.clear();
    }
    if (user.isEmpty() || itemTexts(m_users).contains(user))
        return;
    m_users->addItem(user);
}

void QDvrAlarmConfigurationDialog::delUser()
{
    delete m_users->currentItem();
}
