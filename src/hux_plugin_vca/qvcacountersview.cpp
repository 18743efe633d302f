#include "qvcacountersview.h"
#include "qobjectviewpoll.h"
#include "qhuxutils.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "widgets/qxmlcombobox.h"
#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

QVcaCountersView::Prompts& prompts()
{
    static QVcaCountersView::Prompts p;
    return p;
}

QString askText(QWidget* parent, const QString& title, const QString& label, const QString& text)
{
    if (prompts().text)
        return prompts().text(parent, title, label, text);
    bool ok = false;
    const QString answer = QModalPrompts::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    return ok ? answer : QString();
}

bool askQuestion(QWidget* parent, const QString& title, const QString& text)
{
    if (prompts().question)
        return prompts().question(parent, title, text);
    return QHuxUtils::showMessage(QMessageBox::Question, parent, title, text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
        == QMessageBox::Yes;
}

void warn(QWidget* parent, const QString& title, const QString& text)
{
    if (prompts().warning)
        prompts().warning(parent, title, text);
    else
        QHuxUtils::showMessage(QMessageBox::Warning, parent, title, text, QMessageBox::Ok);
}

void inform(QWidget* parent, const QString& title, const QString& text)
{
    if (prompts().information)
        prompts().information(parent, title, text);
    else
        QHuxUtils::showMessage(QMessageBox::Information, parent, title, text, QMessageBox::Ok);
}

QLabel* header(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMargin(15);
    return label;
}

} // namespace

void QVcaCountersView::setPrompts(const Prompts& p) { prompts() = p; }

QVcaCountersView::QVcaCountersView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    const QString itemName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects() || itemName.isEmpty() || !core->objects()->object(itemName, &m_proxy))
        m_proxy = nullptr;
    delete localSettings;
    delete globalSettings;

    if (ViewManagerInterface* views = app ? app->views() : nullptr)
        m_video = views->createView(m_videoFrame, QStringLiteral("video"), nullptr, nullptr, QContextData());
    auto* videoLayout = new QHBoxLayout(m_videoFrame);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    if (m_video) {
        m_video->setContextMenuPolicy(Qt::NoContextMenu);
        m_video->setGeometry(m_videoFrame->contentsRect());
        m_video->setProperty("showSelected", false);
        m_video->setProperty("stream", 0);
        m_video->setProperty("overlayRectEdit", true);
        m_video->show();
        videoLayout->addWidget(m_video);
    }

    const QConfigItemInfo item(itemName);
    if (!core || !core->devices() || item.device.isEmpty() || !core->devices()->device(item.device, &m_device)
        || !m_device) {
        m_device = nullptr;
        logAssert(QStringLiteral(
            "Q_VERIFY(m_app->core()->devices()->device(configItem.device, &m_device)) failed at qvcacountersview"));
    }
    QDomElement cameras = m_cameraDocument.createElement(QStringLiteral("item"));
    m_cameraDocument.appendChild(cameras);
    cameras.setAttribute(QStringLiteral("text"), tr("Cameras"));
    cameras.setAttribute(QStringLiteral("icon"), QStringLiteral("folder"));
    if (m_device)
        m_device->appendItems(QStringLiteral("video"), cameras, 3, QString());
    m_camera->setIconManager(app ? app->icons() : nullptr);
    m_camera->setContent(cameras, false, false);

    connect(m_camera, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QVcaCountersView::videoChannelChanged);
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    connect(m_list, &QListWidget::currentItemChanged, this, &QVcaCountersView::onCounterChanged);
    connect(m_add, &QPushButton::clicked, this, &QVcaCountersView::addCounter);
    connect(m_remove, &QPushButton::clicked, this, &QVcaCountersView::removeCounter);
    connect(m_rename, &QPushButton::clicked, this, &QVcaCountersView::renameCounter);
    connect(m_osd, &QCheckBox::toggled, this, &QVcaCountersView::osdEnabledChanged);
    loadRules();
    loadCounters();
}

QVcaCountersView::~QVcaCountersView()
{
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
}

void QVcaCountersView::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QVcaCountersView"));
    resize(994, 779);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(header(tr("Counter list"), "configLabel_3", this), 0, 0, 1, 3);
    grid->addWidget(header(tr("Counter configuration"), "configLabel", this), 0, 4);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("countersWidget"));
    grid->addWidget(m_list, 1, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 3);
    m_configBox = new QFrame(this);
    m_configBox->setObjectName(QStringLiteral("configBox"));
    m_configBox->setFrameShape(QFrame::NoFrame);
    m_configBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grid->addWidget(m_configBox, 1, 4);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 5);
    grid->setColumnStretch(5, 1);
    m_add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add counter"), this);
    m_add->setObjectName(QStringLiteral("addCounterButton"));
    grid->addWidget(m_add, 2, 0);
    m_remove = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove counter"), this);
    m_remove->setObjectName(QStringLiteral("delCounterButton"));
    grid->addWidget(m_remove, 2, 1);
    m_rename = new QPushButton(tr("Rename counter"), this);
    m_rename->setObjectName(QStringLiteral("renameCounterButton"));
    grid->addWidget(m_rename, 2, 2);
    auto* desc = new QLabel(tr("<p><span style=\"font-weight:600;\">Counters</span> module counts "
                               "<span style=\"font-weight:600;\">VCA</span> events in real-time and presents counter "
                               "value on live video.</p><p>If you want to count other events such as alarm input "
                               "activations or mix VCA rules from different cameras you may define a new counter, "
                               "leave its <span style=\"font-weight:600;\">Increment rules</span> and "
                               "<span style=\"font-weight:600;\">Decrement rules</span> fields empty and use "
                               "<span style=\"font-weight:600;\">Task Scheduler</span> to change counter value. "
                               "<span style=\"font-weight:600;\">Counter</span> reports will be available under VCA "
                               "reports in <span style=\"font-weight:600;\">Report</span> module.</p>"),
        this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    grid->addWidget(desc, 3, 0, 1, 6);

    auto* form = new QGridLayout(m_configBox);
    form->setObjectName(QStringLiteral("gridLayout_2"));
    auto* cameraLabel = new QLabel(tr("Camera:"), m_configBox);
    cameraLabel->setObjectName(QStringLiteral("cameraLabel"));
    form->addWidget(cameraLabel, 0, 0);
    m_camera = new QXmlComboBox(m_configBox);
    m_camera->setObjectName(QStringLiteral("cameraComboBox"));
    form->addWidget(m_camera, 0, 1);
    auto* resetLabel = new QLabel(tr("Counter reset interval:"), m_configBox);
    resetLabel->setObjectName(QStringLiteral("resetCounterLabel"));
    form->addWidget(resetLabel, 1, 0);
    m_reset = new QComboBox(m_configBox);
    m_reset->setObjectName(QStringLiteral("resetCounterComboBox"));
    m_reset->addItems({ tr("Never"), tr("1 minute"), tr("5 minutes"), tr("15 minutes"), tr("30 minutes"), tr("1 hour"),
        tr("12 hours"), tr("24 hours"), tr("Week"), tr("Month"), tr("Year") });
    form->addWidget(m_reset, 1, 1);
    auto* spaceLabel = new QLabel(m_configBox);
    spaceLabel->setObjectName(QStringLiteral("label"));
    form->addWidget(spaceLabel, 2, 0, 1, 4);
    m_osd = new QCheckBox(tr("Show OSD:"), m_configBox);
    m_osd->setObjectName(QStringLiteral("osdCheckBox"));
    m_osd->setChecked(true);
    form->addWidget(m_osd, 3, 0);
    m_videoFrame = new QFrame(m_configBox);
    m_videoFrame->setObjectName(QStringLiteral("videoWidget"));
    m_videoFrame->setFixedSize(600, 400);
    m_videoFrame->setFrameShape(QFrame::StyledPanel);
    m_videoFrame->setFrameShadow(QFrame::Raised);
    form->addWidget(m_videoFrame, 4, 0, 1, 4);
    auto* rules = new QWidget(m_configBox);
    rules->setObjectName(QStringLiteral("widget"));
    rules->setFixedWidth(600);
    auto* rulesGrid = new QGridLayout(rules);
    rulesGrid->setObjectName(QStringLiteral("gridLayout_3"));
    rulesGrid->setContentsMargins(0, 0, 0, 0);
    rulesGrid->addWidget(header(tr("(+) Increment rules"), "configLabel_4", rules), 1, 0);
    rulesGrid->addWidget(header(tr("(-) Decrement rules"), "configLabel_5", rules), 1, 2);
    auto tree = [rules](const char* name, const QString& caption) {
        auto* t = new QTreeWidget(rules);
        t->setObjectName(QString::fromLatin1(name));
        t->setColumnCount(1);
        t->setHeaderLabels({ caption });
        t->header()->hide();
        t->setIndentation(0);
        t->setMinimumHeight(50);
        t->setMaximumHeight(300);
        t->setMaximumWidth(400);
        return t;
    };
    m_inc = tree("incRulesWidget", tr("Increment rules"));
    m_dec = tree("decRulesWidget", tr("Decrement rules"));
    rulesGrid->addWidget(m_inc, 2, 0);
    rulesGrid->addWidget(m_dec, 2, 2);
    rulesGrid->setRowStretch(2, 1);
    form->addWidget(rules, 5, 0, 1, 4);
    form->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
}

void QVcaCountersView::logAssert(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QVcaCountersView::loadRules()
{
    m_rules.clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVcaGetInfo* cmd = nullptr;
    if (!m_device || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfVcaGetInfo> held = QIfPtr<IfVcaGetInfo>::adopt(cmd);
    if (executeObjectCmd(m_device->configItemObject(QStringLiteral("object.vca")), cmd, this, m_app,
            QStringLiteral("DEFAULT_MESSAGE")))
        m_rules = cmd->res().rules;
}

void QVcaCountersView::loadCounters()
{
    m_counters.clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVcaGetCounterConfig* cmd = nullptr;
    if (m_proxy && core && core->ioManager() && core->ioManager()->create(&cmd) && cmd) {
        const QIfPtr<IfVcaGetCounterConfig> held = QIfPtr<IfVcaGetCounterConfig>::adopt(cmd);
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
            for (const QVcaCounterConfig& counter : cmd->res().config)
                m_counters.insert(counter.name, counter);
    }
    fillCounterList(QString());
}

void QVcaCountersView::clearForm()
{
    m_inc->clear();
    m_dec->clear();
    m_configBox->setEnabled(false);
}

void QVcaCountersView::fillCounterList(const QString& name)
{
    {
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        for (auto it = m_counters.cbegin(); it != m_counters.cend(); ++it)
            m_list->addItem(it.key());
    }
    const QList<QListWidgetItem*> named = name.isEmpty() ? QList<QListWidgetItem*>()
                                                         : m_list->findItems(name, Qt::MatchExactly);
    if (!named.isEmpty()) {
        m_list->setCurrentItem(named.first());
    } else if (m_list->currentItem() && !m_list->currentItem()->text().isEmpty()) {
        m_configBox->setEnabled(true);
        showCounter(m_counters[m_list->currentItem()->text()]);
    } else {
        clearForm();
    }
}

void QVcaCountersView::onCounterChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    if (previous && !previous->text().isEmpty() && m_counters.contains(previous->text()))
        storeCounter(m_counters[previous->text()]);
    if (current) {
        if (!current->text().isEmpty()) {
            m_configBox->setEnabled(true);
            showCounter(m_counters[current->text()]);
        }
    } else {
        clearForm();
    }
}

void QVcaCountersView::storeCounter(QVcaCounterConfig& counter)
{
    counter.resetConfig = m_reset->currentIndex();
    counter.camera.number = selectedCamera();
    counter.camera.rect = overlayRect();
    counter.incRules = checkedRules(m_inc);
    counter.decRules = checkedRules(m_dec);
}

void QVcaCountersView::showCounter(const QVcaCounterConfig& counter)
{
    m_reset->setCurrentIndex(counter.resetConfig);
    selectCamera(counter.camera.number);
    videoChannelChanged();
    setOverlayRect(counter.camera.rect);
    checkRules(m_inc, counter.incRules);
    checkRules(m_dec, counter.decRules);
}

int QVcaCountersView::selectedCamera() const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    const QString object = m_camera->selectedObject();
    if (object.isEmpty() || !core || !core->devices())
        return -1;
    return core->devices()->channelInfo(object).number;
}

void QVcaCountersView::selectCamera(int number)
{
    if (m_device)
        m_camera->setSelectedObject(m_device->channelObject(QStringLiteral("video"), number, -1));
}

void QVcaCountersView::videoChannelChanged()
{
    if (m_video)
        m_video->setProperty("videoChannel", m_camera->selectedObject());
    fillRuleTree(m_dec);
    fillRuleTree(m_inc);
}

void QVcaCountersView::fillRuleTree(QTreeWidget* tree)
{
    tree->clear();
    const int camera = selectedCamera();
    for (const QVcaElementInfo& rule : m_rules) {
        if (camera < 0 || rule.sources.size() <= camera || rule.sources.at(camera) == 0)
            continue;
        auto* item = new QTreeWidgetItem(tree, QStringList { rule.name });
        item->setCheckState(0, Qt::Unchecked);
        // A rule named like a counter would count that counter itself.
        if (m_counters.contains(rule.name))
            item->setDisabled(true);
    }
    tree->resizeColumnToContents(0);
}

QList<QVcaCounterRule> QVcaCountersView::checkedRules(QTreeWidget* tree) const
{
    QList<QVcaCounterRule> out;
    const int camera = selectedCamera();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            out << QVcaCounterRule { camera, item->text(0) };
    }
    return out;
}

void QVcaCountersView::checkRules(QTreeWidget* tree, const QList<QVcaCounterRule>& rules)
{
    for (const QVcaCounterRule& rule : rules)
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            if (item->text(0) == rule.rule && !item->isDisabled())
                item->setCheckState(0, Qt::Checked);
        }
    tree->resizeColumnToContents(0);
}

QVcaRect QVcaCountersView::overlayRect() const
{
    if (!m_osd->isChecked() || !m_video)
        return QVcaRect();
    const QRect r = m_video->property("overlayRect").toRect();
    return QVcaRect { r.left(), r.top(), r.right(), r.bottom() };
}

void QVcaCountersView::setOverlayRect(const QVcaRect& rect)
{
    // A reversed rectangle from the device shows no OSD rather than one drawn inside out.
    m_osd->setChecked(rect.x2 > rect.x1 && rect.y2 > rect.y1);
    if (m_video && m_osd->isChecked())
        m_video->setProperty("overlayRect", QRect(QPoint(rect.x1, rect.y1), QPoint(rect.x2, rect.y2)));
}

void QVcaCountersView::osdEnabledChanged(bool enabled)
{
    m_videoFrame->setEnabled(enabled);
    if (m_video)
        m_video->setProperty("overlayRect", enabled ? QRect(QPoint(5000, 5000), QPoint(5999, 5399)) : QRect());
}

void QVcaCountersView::storeCurrent()
{
    QListWidgetItem* current = m_list->currentItem();
    if (current && !current->text().isEmpty() && m_counters.contains(current->text()))
        storeCounter(m_counters[current->text()]);
}

void QVcaCountersView::addCounter()
{
    storeCurrent();
    const QString name = askText(this, tr("Add VCA counter"), tr("Name:"), QString());
    if (name.isEmpty())
        return;
    if (m_counters.contains(name)) {
        warn(this, tr("Warning!"), tr("Counter with this name already exists!"));
        return;
    }
    QVcaCounterConfig counter;
    counter.name = name;
    m_counters.insert(name, counter);
    fillCounterList(name);
}

void QVcaCountersView::removeCounter()
{
    QListWidgetItem* current = m_list->currentItem();
    if (!current)
        return;
    const QString name = current->text();
    if (!askQuestion(this, tr("Remove VCA counter"), tr("Do you really want to remove counter: <i>%1</i>?").arg(name)))
        return;
    if (m_counters.remove(name) > 0)
        fillCounterList(QString());
}

void QVcaCountersView::renameCounter()
{
    QListWidgetItem* current = m_list->currentItem();
    if (!current)
        return;
    const QString oldName = current->text();
    const QString newName = askText(this, tr("Rename counter"), tr("Counter name:"), oldName);
    if (newName.isEmpty() || newName == oldName)
        return;
    if (m_counters.contains(newName)) {
        warn(this, tr("Warning!"), tr("Counter with this name already exists!"));
        return;
    }
    storeCurrent();
    const QMap<QString, QVcaCounterConfig> local = m_counters;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVcaRenameCounter* cmd = nullptr;
    if (m_proxy && core && core->ioManager() && core->ioManager()->create(&cmd) && cmd) {
        const QIfPtr<IfVcaRenameCounter> held = QIfPtr<IfVcaRenameCounter>::adopt(cmd);
        cmd->req().oldName = oldName;
        cmd->req().newName = newName;
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
    }
    loadCounters();
    // Counters added here and not applied yet are not on the device: they stay in the list.
    bool kept = false;
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        if (it.key() != oldName && it.key() != newName && !m_counters.contains(it.key())) {
            m_counters.insert(it.key(), it.value());
            kept = true;
        }
    if (kept)
        fillCounterList(QString());
    inform(this, tr("Information!"), tr("All scheduler actions should be updated manually to reflect new counter name."));
}

void QVcaCountersView::applyChanges()
{
    storeCurrent();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVcaSetCounterConfig* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfVcaSetCounterConfig> held = QIfPtr<IfVcaSetCounterConfig>::adopt(cmd);
    cmd->req().config = m_counters.values();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}
