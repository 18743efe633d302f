#include "config/qdvralarmsconfigview.h"

#include "dialogs/qcmddialog.h"
#include "dvralarms/qdvralarmmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtCore/QDir>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

namespace {

const QString DefaultMessage = QStringLiteral("DEFAULT_MESSAGE");

QString description()
{
    const QString bold = QStringLiteral("<span style=\" font-weight:600;\">%1</span>");
    return QStringLiteral("<html><head/><body><p>") + bold.arg(QDvrAlarmsConfigView::tr("Alarm module"))
        + QDvrAlarmsConfigView::tr(
            " lets you invoke alarms after certain system events. After alarm activation system will "
            "send alert to users defined in alarm configuration. Alarms will remain active until "
            "investigated and closed by the defined user. To define alarm for particular input, zone etc. "
            "go to that item configuration. Alarms for other events can be defined in ")
        + bold.arg(QDvrAlarmsConfigView::tr("Task Scheduler ")) + QDvrAlarmsConfigView::tr("using ")
        + bold.arg(QDvrAlarmsConfigView::tr("Invoke alarm"))
        + QDvrAlarmsConfigView::tr(" action. Alarms can be investigated using ")
        + bold.arg(QDvrAlarmsConfigView::tr("Alarms")) + QDvrAlarmsConfigView::tr(" tab.")
        + QStringLiteral("</p></body></html>");
}

template <class I> I* createCmd(HuxInterface* app)
{
    I* cmd = nullptr;
    IfIoManager* messages = app && app->core() ? app->core()->ioManager() : nullptr;
    if (!Q_ASSERTL(messages && messages->create(&cmd) && cmd))
        return nullptr;
    return cmd;
}

} // namespace

QDvrAlarmsConfigView::QDvrAlarmsConfigView(HuxInterface* app, const QString& fullType,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    buildForm(context);

    IfObjectManager* objects = app && app->core() ? app->core()->objects() : nullptr;
    const QString object = objectNameOf(fullType);
    // An empty name would match whatever the lookup falls back to; it names no object.
    if (!Q_ASSERTL(objects && !object.isEmpty() && objects->object(object, &m_proxy) && m_proxy))
        m_proxy = nullptr;

    if (!m_proxy)
        return;
    IfDvrAlarmGetSnapshotPath* cmd = createCmd<IfDvrAlarmGetSnapshotPath>(app);
    if (!cmd)
        return;
    const QIfPtr<IfDvrAlarmGetSnapshotPath> held = QIfPtr<IfDvrAlarmGetSnapshotPath>::adopt(cmd);
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, app->log(), DefaultMessage))
        m_snapshotPath->setText(QDir::toNativeSeparators(cmd->res().path));
}

QDvrAlarmsConfigView::~QDvrAlarmsConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QString QDvrAlarmsConfigView::objectNameOf(const QString& fullType)
{
    return fullType.section(QLatin1Char('.'), 1, -1);
}

void QDvrAlarmsConfigView::buildForm(const QContextData& context)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmsConfigView"));
    resize(700, 629);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(tabs, 1, 0);
    auto* desc = new QLabel(description(), this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    grid->addWidget(desc, 2, 0);

    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* causes = new QGridLayout(tab);
    causes->setObjectName(QStringLiteral("gridLayout_2"));
    const QMargins margins = causes->contentsMargins();
    causes->setContentsMargins(20, 40, margins.right(), margins.bottom());
    const struct
    {
        const char* label;
        const char* labelText;
        const char* combo;
        int eventType;
        const char* sourceType;
    } rows[] = {
        { "label", QT_TR_NOOP("Alarm after critical system errors :"), "systemErrorComboBox", 2, "" },
        { "label_2", QT_TR_NOOP("Alarm after input activated :"), "inputActivatedComboBox", 40, "input" },
        { "label_3", QT_TR_NOOP("Alert after zone alarm:"), "zoneAlarmComboBox", 203, "zone" },
        { "label_4", QT_TR_NOOP("Alert after sensor alarm:"), "sensorAlarmComboBox", 232, "sensor" },
    };
    int row = 0;
    QList<QDvrAlarmComboBox*> combos;
    for (const auto& r : rows) {
        auto* label = new QLabel(tr(r.labelText), tab);
        label->setObjectName(QLatin1String(r.label));
        causes->addWidget(label, row, 0, 1, 2);
        auto* combo = new QDvrAlarmComboBox(tab);
        combo->setObjectName(QLatin1String(r.combo));
        causes->addWidget(combo, row + 1, 1);
        combos << combo;
        row += 2;
    }
    combos.first()->setMinimumWidth(200);
    causes->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    causes->addItem(new QSpacerItem(297, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    causes->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 1);
    tabs->addTab(tab, tr("Alarms"));

    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("tab1"));
    auto* tab1Layout = new QGridLayout(tab1);
    tab1Layout->setObjectName(QStringLiteral("tab1Layout"));
    tab1Layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    auto* pathLabel = new QLabel(tr("Snapshot path:"), tab1);
    pathLabel->setObjectName(QStringLiteral("snapshotPathLabel"));
    auto* pathRow = new QHBoxLayout;
    pathRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_snapshotPath = new QLineEdit(tab1);
    m_snapshotPath->setObjectName(QStringLiteral("snapshotPathLineEdit"));
    auto* save = new QToolButton(tab1);
    save->setObjectName(QStringLiteral("saveSnapshotPathButton"));
    save->setIcon(QIcon(QStringLiteral(":/icons/save.png")));
    save->setToolTip(tr("Save"));
    pathRow->addWidget(m_snapshotPath);
    pathRow->addWidget(save);
    form->setWidget(0, QFormLayout::LabelRole, pathLabel);
    form->setLayout(0, QFormLayout::FieldRole, pathRow);
    tab1Layout->addLayout(form, 2, 0);
    setTabOrder(m_snapshotPath, save);
    tabs->addTab(tab1, tr("Defined alarm list"));

    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("tab_2"));
    auto* tab2Layout = new QGridLayout(tab2);
    tab2Layout->setObjectName(QStringLiteral("tab2Layout"));
    auto* filler = new QWidget(tab2);
    filler->setObjectName(QStringLiteral("widget"));
    tab2Layout->addWidget(filler, 1, 0);
    tab2Layout->addItem(new QSpacerItem(557, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    tabs->addTab(tab2, tr("Alarm status names"));
    tabs->setCurrentIndex(0);

    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr) {
        if (QWidget* list = views->createView(this, QStringLiteral("DvrAlarmManagerView"), nullptr, nullptr, context))
            tab1Layout->addWidget(list, 0, 0);
        if (QWidget* names
            = views->createView(this, QStringLiteral("DvrAlarmStatusNamesView"), nullptr, nullptr, context))
            tab2Layout->addWidget(names, 0, 0);
    }

    for (int i = 0; i < combos.size(); ++i) {
        QDvrAlarmCause cause;
        cause.eventType = rows[i].eventType;
        cause.sourceType = QLatin1String(rows[i].sourceType);
        combos[i]->setup(m_app, cause);
    }
    connect(save, &QToolButton::clicked, this, &QDvrAlarmsConfigView::saveSnapshotPath);
}

void QDvrAlarmsConfigView::saveSnapshotPath()
{
    const QString path = m_snapshotPath->text();
    if (path.isEmpty()) {
        QViewHooks::message(
            QMessageBox::Warning, this, tr("Warning!"), tr("Cannot set empty path!"), QMessageBox::Ok);
        return;
    }
    if (!m_proxy)
        return;
    IfDvrAlarmSetSnapshotPath* cmd = createCmd<IfDvrAlarmSetSnapshotPath>(m_app);
    if (!cmd)
        return;
    const QIfPtr<IfDvrAlarmSetSnapshotPath> held = QIfPtr<IfDvrAlarmSetSnapshotPath>::adopt(cmd);
    // "/" on the wire whatever the workstation writes: the server may run elsewhere.
    cmd->req().path = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), DefaultMessage);
}
