#include "qviruloutputsconfigview.h"
#include "dialogs/qviewhostdialog.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "hardware/qhardwaremessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>

QVirualOutputsConfigView::QVirualOutputsConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Virtual Outputs"));
    resize(472, 335);
    auto* grid = new QGridLayout(this);
    auto* header = new QLabel(tr("Virtual outputs"), this);
    header->setObjectName(QStringLiteral("headerLabel"));
    QFont font = header->font();
    font.setPointSize(12);
    header->setFont(font);
    QPalette palette = header->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    header->setPalette(palette);
    header->setAutoFillBackground(true);
    header->setMargin(10);
    grid->addWidget(header, 0, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 0);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("Output count:"), this);
    label->setIndent(20);
    m_count = new QSpinBox(this);
    m_count->setObjectName(QStringLiteral("countSpinBox"));
    m_count->setRange(0, MaxOutputCount);
    row->addWidget(label);
    row->addWidget(m_count);
    grid->addLayout(row, 4, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 4, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0);
    auto* help = new QLabel(this);
    help->setWordWrap(true);
    help->setTextFormat(Qt::RichText);
    help->setText(tr("<b>Virtual outputs</b> represents output switches which doesn't exists physically but can "
                     "be used by an user to manually trigger actions configured in <b>Task scheduler</b>."));
    grid->addWidget(help, 8, 0, 1, 2);

    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(setOutputCount()));
    }
    const QString proxyObject = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(m_app->core()->objects()->object(proxyObject, &m_proxy));
    loadOutputCount();
}

QVirualOutputsConfigView::~QVirualOutputsConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QVirualOutputsConfigView::loadOutputCount()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHardwareGetVirtualOutputCount* cmd = nullptr;
    // Without the object nothing would ever answer; the lookup failure is logged already.
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        m_count->setValue(cmd->res().count);
    cmd->release();
}

void QVirualOutputsConfigView::setOutputCount()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHardwareSetVirtualOutputCount* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd) {
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    cmd->req().count = m_count->value();
    m_proxy->send(cmd);
    // A count the engine refused (its box says why) keeps the host dialog open with it.
    if (!executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        QViewHostDialog::refuseApplyOf(this);
    cmd->release();
}
