#include "channels/qhardwarechannelpage.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "hardware/qhardwaremessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QHardwareChannelPage::QHardwareChannelPage(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, QWidget* parent,
    int bannerMargin)
    : QWidget(parent)
    , m_app(app)
{
    m_layout = new QVBoxLayout(this);
    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("captionLabel"));
    QPalette palette = m_banner->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    m_banner->setPalette(palette);
    m_banner->setAutoFillBackground(true);
    QFont font = m_banner->font();
    font.setPointSize(10);
    m_banner->setFont(font);
    m_banner->setIndent(1);
    m_banner->setMargin(bannerMargin);
    m_layout->addWidget(m_banner);

    // The pages keep no view settings.
    delete localSettings;
    delete globalSettings;
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    m_objectName = viewObjectName(name);
    m_channelInfo.parse(m_objectName);
}

QHardwareChannelPage::~QHardwareChannelPage()
{
    if (m_proxy)
        m_proxy->release();
}

void QHardwareChannelPage::lookUpProxy()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(m_app->core()->objects()->object(m_channelInfo.name(), &m_proxy));
}

IfIoManager* QHardwareChannelPage::messages() const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    return core ? core->ioManager() : nullptr;
}

bool QHardwareChannelPage::run(IfCmd* cmd)
{
    // Without the channel object nothing would ever answer; the lookup failure is logged already.
    if (!m_proxy)
        return false;
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app ? m_app->log() : nullptr, QStringLiteral("DEFAULT_MESSAGE"));
}

QString QHardwareChannelPage::deviceSuffix()
{
    IfIoManager* io = messages();
    IfHardwareGetDevice* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return QString();
    QString suffix;
    if (run(cmd)) {
        const QHardwareDeviceData& d = cmd->res().device;
        suffix = QStringLiteral(" - %1 %2 %3").arg(d.manufacturer, d.model, d.address);
    }
    cmd->release();
    return suffix;
}

void QHardwareChannelPage::loadName(QLineEdit* edit)
{
    IfIoManager* io = messages();
    IfHardwareGetChannelName* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    if (run(cmd))
        edit->setText(cmd->res().name);
    cmd->release();
}

void QHardwareChannelPage::applyName(QLineEdit* edit)
{
    IfIoManager* io = messages();
    IfHardwareSetChannelName* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().name = edit->text();
    run(cmd);
    cmd->release();
}

void QHardwareChannelPage::renewAction(QToolButton* button)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (!actions)
        return;
    QAction* old = button->defaultAction();
    QAction* action = actions->createAction(button, m_channelInfo.name(), QContextData());
    button->setDefaultAction(action);
    delete old;
}

QLineEdit* QHardwareChannelPage::addNameRow(QFormLayout* form, const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("nameEdit"));
    form->addRow(label, edit);
    return edit;
}

QToolButton* QHardwareChannelPage::addActionRow(QFormLayout* form)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("actionButton"));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    form->addRow(QString(), button);
    return button;
}

QComboBox* QHardwareChannelPage::addNormalStateRow(QFormLayout* form, const QString& closedText, QLabel** label)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("normalStateComboBox"));
    combo->addItems({ tr("Normally open"), closedText });
    *label = new QLabel(tr("Normal state:"), this);
    form->addRow(*label, combo);
    return combo;
}

void QHardwareChannelPage::showNormalState(QComboBox* combo, QLabel* label, bool normallyClosed, bool available)
{
    combo->setCurrentIndex(normallyClosed ? 1 : 0);
    combo->setVisible(available);
    label->setVisible(available);
}

void QHardwareChannelPage::showBanner(const QString& text, const QString& untranslated)
{
    m_banner->setText(text);
    const QString suffix = deviceSuffix();
    if (!suffix.isEmpty())
        m_banner->setText(untranslated + suffix);
}
