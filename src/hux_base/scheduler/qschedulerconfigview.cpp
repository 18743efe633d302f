#include "scheduler/qschedulerconfigview.h"
#include "qobjectviewpoll.h"
#include "qhuxutils.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qmodalloops.h"
#include "qgenericviewfactory.h"
#include "dialogs/qscheduleritemconfigview.h"
#include "scheduler/qsettaskitemdialog.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QPointer>
#include <QtGui/QHideEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace {

QSchedulerConfigView::Ask& asker()
{
    static QSchedulerConfigView::Ask ask = [](QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons) {
        return QHuxUtils::showMessage(icon, parent, title, text, buttons);
    };
    return ask;
}

QSchedulerConfigView::Run& runner()
{
    static QSchedulerConfigView::Run run
        = [](QDialog* dialog) { return QModalLoops::execDialog(dialog) == QDialog::Accepted; };
    return run;
}

QLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAutoFillBackground(true);
    label->setMargin(10);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(105, 105, 105));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    label->setPalette(palette);
    return label;
}

QPushButton* button(const QString& text, const char* icon, QWidget* parent)
{
    auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), text, parent);
    return b;
}

// Parses one item-XML text into its own document; an empty element when it does not parse.
QDomElement parseInto(QDomDocument* document, const QString& text)
{
    *document = QDomDocument();
    if (!qParseItemXml(text, document))
        *document = QDomDocument();
    return document->documentElement();
}

QDomElement findObject(const QDomElement& root, const QString& object)
{
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("object")) == object)
            return e;
        const QDomElement inner = findObject(e, object);
        if (!inner.isNull())
            return inner;
    }
    return QDomElement();
}

} // namespace

QSchedulerConfigView::Ask QSchedulerConfigView::setAsk(Ask ask)
{
    Ask old = std::move(asker());
    asker() = std::move(ask);
    return old;
}

QSchedulerConfigView::Run QSchedulerConfigView::setRun(Run run)
{
    Run old = std::move(runner());
    runner() = std::move(run);
    return old;
}

qint64 QSchedulerConfigView::taskNumber(const QString& id)
{
    const int cut = qMax(id.lastIndexOf(QLatin1Char('.')), id.lastIndexOf(QLatin1Char('_')));
    bool ok = false;
    const qint64 number = id.mid(cut + 1).toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

QString QSchedulerConfigView::taskId(qint64 number)
{
    // The engine's task ids are settings groups, which hold no ".": "_" stands in.
    return QStringLiteral("task_%1").arg(number, 3, 10, QLatin1Char('0'));
}

ViewFactoryInterface* QSchedulerConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerConfigView>(root, flags);
}

QSchedulerConfigView::QSchedulerConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    buildWidgets();
    // The settings groups stay with the base, which owns them; this view stores nothing in them.
    m_schedulerName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    if (objects)
        Q_VERIFY(m_app->core()->objects()->object(m_schedulerName, &m_proxy));
    if (!m_proxy) {
        // Nothing to send to: the editor offers nothing.
        m_splitter->setEnabled(false);
        m_cataloguePanel->setEnabled(false);
        m_taskPart->hide();
        m_cataloguePanel->hide();
        return;
    }
    if (!m_proxy->isConnected()) {
        m_taskPart->hide();
        m_cataloguePanel->hide();
        return;
    }
    IfSchedulerGetFactoryList* list = nullptr;
    if (Q_VERIFY(core->ioManager() && core->ioManager()->create(&list))) {
        const QIfPtr<IfSchedulerGetFactoryList> hold = QIfPtr<IfSchedulerGetFactoryList>::adopt(list);
        if (send(list, false)) {
            m_available[Events] = parseInto(&m_catalogueDoc[Events], list->res().events);
            m_available[Conditions] = parseInto(&m_catalogueDoc[Conditions], list->res().conditions);
            m_available[Actions] = parseInto(&m_catalogueDoc[Actions], list->res().actions);
        }
    }
    refreshTasks();
    tabChanged(m_tabs->currentIndex());
    if (m_taskTable->rowCount() > 0)
        selectTask(m_tasks.value(0).id);
}

QSchedulerConfigView::~QSchedulerConfigView()
{
    // A running test was stopped when the view was hidden (its window closing): nothing is sent
    // from here.
    if (m_proxy)
        m_proxy->release();
}

void QSchedulerConfigView::buildWidgets()
{
    auto* grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setColumnStretch(0, 1);
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;

    m_splitter = new QSplitter(Qt::Vertical, this);
    auto* listPart = new QWidget(m_splitter);
    listPart->setObjectName(QStringLiteral("widget"));
    auto* listLayout = new QVBoxLayout(listPart);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(titleLabel(tr("Task list"), listPart));
    m_taskTable = new QTableWidget(0, 1, listPart);
    m_taskTable->setObjectName(QStringLiteral("taskWidget"));
    m_taskTable->setHorizontalHeaderLabels({ tr("Task name") });
    m_taskTable->verticalHeader()->hide();
    m_taskTable->setAlternatingRowColors(true);
    m_taskTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_taskTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_taskTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_taskTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_taskTable->setGridStyle(Qt::DotLine);
    m_taskTable->horizontalHeader()->setDefaultSectionSize(100);
    m_taskTable->horizontalHeader()->setHighlightSections(false);
    m_taskTable->horizontalHeader()->setStretchLastSection(true);
    listLayout->addWidget(m_taskTable);
    auto* listButtons = new QWidget(listPart);
    listButtons->setObjectName(QStringLiteral("listConfigWidget"));
    auto* listButtonsLayout = new QHBoxLayout(listButtons);
    listButtonsLayout->setContentsMargins(0, 0, 0, 0);
    listButtonsLayout->addStretch();
    QPushButton* addTask = button(tr("Add new task"), ":/icons/add.png", listButtons);
    QPushButton* removeTaskButton = button(tr("Remove task"), ":/icons/delete.png", listButtons);
    listButtonsLayout->addWidget(addTask);
    listButtonsLayout->addWidget(removeTaskButton);
    listLayout->addWidget(listButtons);

    m_taskPart = new QWidget(m_splitter);
    m_taskPart->setObjectName(QStringLiteral("taskConfigWidget"));
    auto* taskLayout = new QVBoxLayout(m_taskPart);
    taskLayout->setContentsMargins(0, 0, 0, 0);
    taskLayout->addWidget(titleLabel(tr("Selected task configuration"), m_taskPart));
    m_tabs = new QTabWidget(m_taskPart);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setIconSize(QSize(20, 20));
    taskLayout->addWidget(m_tabs);

    auto* info = new QWidget(m_tabs);
    auto* infoLayout = new QHBoxLayout(info);
    infoLayout->addWidget(new QLabel(tr("Name:"), info));
    m_taskName = new QLineEdit(info);
    m_taskName->setObjectName(QStringLiteral("taskName"));
    m_taskName->setReadOnly(true);
    infoLayout->addWidget(m_taskName);
    m_modifyTask = new QToolButton(info);
    m_modifyTask->setText(tr("Modify task"));
    m_modifyTask->setIcon(QIcon(QStringLiteral(":/icons/config.png")));
    m_modifyTask->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_modifyTask->setAutoRaise(true);
    infoLayout->addWidget(m_modifyTask);
    m_tabs->addTab(info, tr("Info"));

    struct TabText
    {
        const char* title;
        const char* icon;
        const char* tree;
        const char* hint;
    };
    const TabText texts[3] = {
        { QT_TR_NOOP("1. Events"), ":/icons/alarm.png", "eventsWidget",
            QT_TR_NOOP("To add a new event drag it from an event list on the right to the list above.Any "
                       "event from this "
                       "list will trigger all actions.") },
        { QT_TR_NOOP("2. Conditions"), ":/icons/filter.png", "conditionsWidget",
            QT_TR_NOOP(
                "To add a new condition drag it from a condition list on the right to the list above.All "
                "conditions have to be met to trigger actions. ") },
        { QT_TR_NOOP("3. Actions"), ":/icons/action.png", "actionsWidget",
            QT_TR_NOOP(
                "To add a new action drag it from an action list on the right to the list above. Some "
                "events, "
                "like motion detection, can be active for some longer time and they can keep corresponding "
                "actions, like video recording, active for this time.") },
    };
    QPushButton* modify[3] = {};
    QPushButton* remove[3] = {};
    for (int kind = Events; kind <= Actions; ++kind) {
        auto* page = new QWidget(m_tabs);
        auto* pageLayout = new QVBoxLayout(page);
        m_trees[kind] = new QXmlTreeWidget(page, icons);
        m_trees[kind]->setObjectName(QString::fromLatin1(texts[kind].tree));
        m_trees[kind]->setHeaderHidden(true);
        m_trees[kind]->setAcceptsForeignDrops(true);
        m_trees[kind]->setAcceptDrops(true);
        m_trees[kind]->setDragEnabled(false);
        m_trees[kind]->setDragDropMode(QAbstractItemView::DragDrop);
        m_trees[kind]->setDefaultDropAction(Qt::CopyAction);
        pageLayout->addWidget(m_trees[kind]);
        auto* hint = new QLabel(tr(texts[kind].hint), page);
        hint->setWordWrap(true);
        pageLayout->addWidget(hint);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        modify[kind] = button(tr("Modify"), ":/icons/config.png", page);
        remove[kind] = button(tr("Remove"), ":/icons/delete.png", page);
        buttons->addWidget(modify[kind]);
        buttons->addWidget(remove[kind]);
        if (kind == Actions) {
            m_testButton = button(tr("Test"), ":/icons/run.png", page);
            buttons->addWidget(m_testButton);
        }
        pageLayout->addLayout(buttons);
        m_tabs->addTab(page, QIcon(QString::fromLatin1(texts[kind].icon)), tr(texts[kind].title));
    }
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    grid->addWidget(m_splitter, 0, 0);

    m_cataloguePanel = new QWidget(this);
    m_cataloguePanel->setObjectName(QStringLiteral("actionConfigWidget"));
    m_cataloguePanel->setMaximumWidth(260);
    auto* catalogueLayout = new QVBoxLayout(m_cataloguePanel);
    catalogueLayout->setContentsMargins(0, 0, 0, 0);
    m_configLabel = titleLabel(QString(), m_cataloguePanel);
    m_configLabel->setObjectName(QStringLiteral("configLabel"));
    m_configLabel->setMaximumWidth(260);
    m_configLabel->setAlignment(Qt::AlignCenter);
    m_configLabel->setFrameShape(QFrame::NoFrame);
    catalogueLayout->addWidget(m_configLabel);
    m_catalogue = new QXmlTreeWidget(m_cataloguePanel, icons);
    m_catalogue->setObjectName(QStringLiteral("itemsWidget"));
    m_catalogue->setHeaderHidden(true);
    m_catalogue->setDragEnabled(true);
    m_catalogue->setDragDropMode(QAbstractItemView::DragOnly);
    catalogueLayout->addWidget(m_catalogue);
    grid->addWidget(m_cataloguePanel, 0, 1);

    auto* desc = new QLabel(this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setText(
        tr("<html><head/><body><p><span style=\" font-weight:600;\">Task Scheduler</span> is the central "
           "place for programming <span style=\" font-weight:600;\">event-action</span> links. To define new "
           "<span style=\" font-weight:600;\">event-action</span> link add new <span style=\" "
           "font-weight:600;\">Task</span>.</p></body></html>"));
    grid->addWidget(desc, 1, 0, 1, 2);
    m_tabs->setCurrentIndex(3);

    connect(m_tabs, &QTabWidget::currentChanged, this, &QSchedulerConfigView::tabChanged);
    connect(m_trees[Events], &QXmlTreeWidget::objectDropped, this, &QSchedulerConfigView::addEvent);
    connect(m_trees[Conditions], &QXmlTreeWidget::objectDropped, this, &QSchedulerConfigView::addCondition);
    connect(m_trees[Actions], &QXmlTreeWidget::objectDropped, this, &QSchedulerConfigView::addAction);
    connect(m_trees[Events], &QTreeWidget::itemDoubleClicked, this, &QSchedulerConfigView::modifyEvent);
    connect(
        m_trees[Conditions], &QTreeWidget::itemDoubleClicked, this, &QSchedulerConfigView::modifyCondition);
    connect(m_trees[Actions], &QTreeWidget::itemDoubleClicked, this, &QSchedulerConfigView::modifyAction);
    connect(m_taskTable, &QTableWidget::cellClicked, this, [this](int row, int) { rowSelected(row); });
    connect(m_taskTable, &QTableWidget::cellDoubleClicked, this, [this](int, int) { editTask(); });
    connect(m_modifyTask, &QToolButton::released, this, &QSchedulerConfigView::editTask);
    connect(addTask, &QPushButton::clicked, this, &QSchedulerConfigView::addNewTask);
    connect(removeTaskButton, &QPushButton::clicked, this, &QSchedulerConfigView::removeTask);
    connect(modify[Events], &QPushButton::clicked, this, &QSchedulerConfigView::modifyEvent);
    connect(modify[Conditions], &QPushButton::clicked, this, &QSchedulerConfigView::modifyCondition);
    connect(modify[Actions], &QPushButton::clicked, this, &QSchedulerConfigView::modifyAction);
    connect(remove[Events], &QPushButton::clicked, this, &QSchedulerConfigView::removeEvent);
    connect(remove[Conditions], &QPushButton::clicked, this, &QSchedulerConfigView::removeCondition);
    connect(remove[Actions], &QPushButton::clicked, this, &QSchedulerConfigView::removeAction);
    connect(m_testButton, &QPushButton::pressed, this, &QSchedulerConfigView::testTaskStart);
    connect(m_testButton, &QPushButton::released, this, &QSchedulerConfigView::testTaskStop);
}

QMessageBox::StandardButton QSchedulerConfigView::ask(
    QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    return asker()(this, icon, title, text, buttons);
}

bool QSchedulerConfigView::send(IfCmdBase* command, bool logged)
{
    if (!m_proxy || !command)
        return false;
    m_proxy->send(command);
    executeCmd(command, this, logged && m_app ? m_app->log() : nullptr);
    return command->state() == IfCmdBase::Success;
}

int QSchedulerConfigView::currentRow() const { return m_taskTable->currentRow(); }

void QSchedulerConfigView::refreshTasks()
{
    m_lastTaskNumber = 0;
    m_tasks.clear();
    for (int kind = Events; kind <= Actions; ++kind) {
        m_taskDoc[kind] = QDomDocument();
        m_taskItems[kind] = QDomElement();
        m_trees[kind]->clear();
    }
    m_taskTable->clearContents();
    m_taskTable->setRowCount(0);
    m_taskName->clear();
    m_taskPart->hide();
    m_cataloguePanel->hide();

    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSchedulerGetTasks* list = nullptr;
    if (!m_proxy || !Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&list)))
        return;
    const QIfPtr<IfSchedulerGetTasks> hold = QIfPtr<IfSchedulerGetTasks>::adopt(list);
    if (!send(list, false))
        return;
    // Two icons for all rows: asking the icon manager per row made a long list slow to show.
    IconManagerInterface* icons = m_app->icons();
    const QIcon enabledIcon = icons ? icons->icon(QStringLiteral("task")) : QIcon();
    const QIcon disabledIcon = icons ? icons->icon(QStringLiteral("task"), 1) : QIcon();
    const QList<QSchedulerTaskInfo>& infos = list->res().taskList;
    m_taskTable->setRowCount(infos.count());
    for (int row = 0; row < infos.count(); ++row) {
        const QSchedulerTaskInfo& info = infos[row];
        m_tasks.append({ info.id, info.name, info.status });
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (info.status) {
            item->setText(info.name);
            item->setIcon(enabledIcon);
        } else {
            item->setText(tr(" %1 (disabled)").arg(info.name));
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setIcon(disabledIcon);
        }
        m_taskTable->setItem(row, 0, item);
        // One above the highest number: the list is sorted as text, so its last id need not be the highest.
        m_lastTaskNumber = qMax(m_lastTaskNumber, taskNumber(info.id));
    }
}

void QSchedulerConfigView::selectTask(const QString& id)
{
    if (m_taskTable->rowCount() == 0)
        return;
    int row = 0;
    for (int i = 0; i < m_tasks.count(); ++i) {
        if (m_tasks[i].id == id) {
            row = i;
            break;
        }
    }
    m_taskTable->setCurrentCell(row, 0);
    m_taskTable->selectRow(row);
    showTaskConfig();
}

void QSchedulerConfigView::showTaskConfig()
{
    m_taskPart->show();
    m_cataloguePanel->show();
    rowSelected(currentRow());
    tabChanged(m_tabs->currentIndex());
}

void QSchedulerConfigView::rowSelected(int row)
{
    if (row < 0 || row >= m_tasks.count())
        return;
    if (QTableWidgetItem* item = m_taskTable->item(row, 0))
        m_taskName->setText(item->text());
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSchedulerGetTaskItem* get = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&get)))
        return;
    const QIfPtr<IfSchedulerGetTaskItem> hold = QIfPtr<IfSchedulerGetTaskItem>::adopt(get);
    get->req().id = m_tasks[row].id;
    if (!send(get, true))
        return;
    m_taskItems[Events] = parseInto(&m_taskDoc[Events], get->res().events);
    m_taskItems[Conditions] = parseInto(&m_taskDoc[Conditions], get->res().conditions);
    m_taskItems[Actions] = parseInto(&m_taskDoc[Actions], get->res().actions);
    tabChanged(m_tabs->currentIndex());
}

void QSchedulerConfigView::tabChanged(int index)
{
    if (index <= 0 || index > 3) {
        m_catalogue->clear();
        m_configLabel->clear();
        return;
    }
    static const char* const titles[3] = { QT_TR_NOOP("Available events :"),
        QT_TR_NOOP("Available conditions :"), QT_TR_NOOP("Available actions :") };
    const int kind = index - 1;
    m_catalogue->setContent(m_available[kind]);
    m_catalogue->expandAll();
    m_configLabel->setText(tr(titles[kind]));
    QXmlTreeWidget* tree = m_trees[kind];
    tree->setContent(m_taskItems[kind]);
    tree->expandAll();
    if (tree->topLevelItemCount() == 0) {
        auto* hint = new QTreeWidgetItem(tree, { tr("Drag elements from the list on the right here...") });
        hint->setFlags(Qt::NoItemFlags);
        QFont font = hint->font(0);
        font.setItalic(true);
        hint->setFont(0, font);
    }
}

bool QSchedulerConfigView::setTaskItem(const QString& id, const QString& name, bool status)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSchedulerSetTaskItem* set = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&set)))
        return false;
    const QIfPtr<IfSchedulerSetTaskItem> hold = QIfPtr<IfSchedulerSetTaskItem>::adopt(set);
    set->req().info = { id, name, status };
    return send(set, true);
}

void QSchedulerConfigView::addNewTask()
{
    if (!m_proxy)
        return;
    // The ids come from the scheduler object, which may be remote: one at the top of the range
    // leaves no number above it (a wrapped one would rename an existing task).
    if (m_lastTaskNumber == std::numeric_limits<qint64>::max()) {
        ask(QMessageBox::Warning, tr("Add task"), tr("No new task can be added: a listed task has the highest task number."));
        return;
    }
    QSetTaskItemDialog dialog(this);
    dialog.setTaskEnabled(true);
    dialog.setTaskName(QString());
    if (!runner()(&dialog))
        return;
    const QString id = taskId(m_lastTaskNumber + 1);
    if (setTaskItem(id, dialog.taskName(), dialog.taskEnabled())) {
        refreshTasks();
        selectTask(id);
    }
}

void QSchedulerConfigView::editTask()
{
    const int row = currentRow();
    if (m_taskTable->selectedItems().isEmpty() || row < 0 || row >= m_tasks.count()) {
        ask(QMessageBox::Warning, tr("No item selected!"), tr("Select task item which you want to edit!"));
        return;
    }
    const Task task = m_tasks[row];
    QSetTaskItemDialog dialog(this);
    // The stored name: the table's text carries the " (disabled)" decoration.
    dialog.setTaskName(task.name);
    dialog.setTaskEnabled(task.status);
    if (!runner()(&dialog))
        return;
    if (setTaskItem(task.id, dialog.taskName(), dialog.taskEnabled())) {
        refreshTasks();
        selectTask(task.id);
    }
}

void QSchedulerConfigView::removeTask()
{
    const int row = currentRow();
    if (row < 0 || row >= m_tasks.count())
        return;
    const Task task = m_tasks[row];
    if (ask(QMessageBox::Question, tr("Remove task"),
            tr("Are you sure you want to remove task: %1?").arg(task.name),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_taskName->clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSchedulerDelTaskItem* del = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&del)))
        return;
    const QIfPtr<IfSchedulerDelTaskItem> hold = QIfPtr<IfSchedulerDelTaskItem>::adopt(del);
    del->req().id = task.id;
    if (send(del, true)) {
        refreshTasks();
        selectTask(QString());
    }
}

bool QSchedulerConfigView::disableTaskForChange(int row)
{
    if (row < 0 || row >= m_tasks.count())
        return false;
    const Task& task = m_tasks[row];
    if (!task.status)
        return true;
    return setTaskItem(task.id, task.name, false);
}

bool QSchedulerConfigView::restoreTaskEnabled(int row)
{
    if (row >= 0 && row < m_tasks.count()) {
        const Task task = m_tasks[row];
        if (!task.status || setTaskItem(task.id, task.name, true))
            return true;
    }
    ask(QMessageBox::Information, QStringLiteral("Error"), tr("Error occured !"));
    return false;
}

QString QSchedulerConfigView::currentItemId(Kind kind) const
{
    const auto* item = dynamic_cast<const QXmlTreeWidgetItem*>(m_trees[kind]->currentItem());
    return item ? item->object() : QString();
}

QString QSchedulerConfigView::configOf(Kind kind, const QString& type) const
{
    return findObject(m_available[kind], type).attribute(QStringLiteral("config"));
}

void QSchedulerConfigView::addEvent(const QString& type) { addItem(Events, type); }
void QSchedulerConfigView::addCondition(const QString& type) { addItem(Conditions, type); }
void QSchedulerConfigView::addAction(const QString& type) { addItem(Actions, type); }
void QSchedulerConfigView::modifyEvent() { modifyItem(Events); }
void QSchedulerConfigView::modifyCondition() { modifyItem(Conditions); }
void QSchedulerConfigView::modifyAction() { modifyItem(Actions); }
void QSchedulerConfigView::removeEvent() { removeItem(Events); }
void QSchedulerConfigView::removeCondition() { removeItem(Conditions); }
void QSchedulerConfigView::removeAction() { removeItem(Actions); }

template <class Add, class Res>
bool QSchedulerConfigView::addItemTo(
    const QString& taskId, const QString& type, QString Res::*id, QString* newId)
{
    IfIoManager* io = m_app->core() ? m_app->core()->ioManager() : nullptr;
    Add* add = nullptr;
    if (!Q_VERIFY(io && io->create(&add)))
        return false;
    const QIfPtr<Add> hold = QIfPtr<Add>::adopt(add);
    add->req().taskId = taskId;
    add->req().factoryId = type;
    const bool added = send(add, true);
    *newId = add->res().*id;
    return added;
}

template <class Del, class Req>
bool QSchedulerConfigView::removeItemFrom(const QString& taskId, const QString& itemId, QString Req::*id)
{
    IfIoManager* io = m_app->core() ? m_app->core()->ioManager() : nullptr;
    Del* del = nullptr;
    if (!Q_VERIFY(io && io->create(&del)))
        return false;
    const QIfPtr<Del> hold = QIfPtr<Del>::adopt(del);
    del->req().taskId = taskId;
    del->req().*id = itemId;
    return send(del, true);
}

void QSchedulerConfigView::addItem(Kind kind, const QString& type)
{
    const int row = currentRow();
    if (row < 0 || row >= m_taskTable->rowCount() || row >= m_tasks.count()) {
        static const char* const texts[3]
            = { QT_TR_NOOP("Event cannot be assigned if no task item was selected!"),
                  QT_TR_NOOP("Condition cannot be assigned if no task item was selected!"),
                  QT_TR_NOOP("Action cannot be assigned if no task item was selected!") };
        ask(QMessageBox::Warning, tr("No item selected!"), tr(texts[kind]));
        return;
    }
    if (!disableTaskForChange(row))
        return;
    const QString taskId = m_tasks[row].id;
    QString newId;
    bool added = false;
    if (kind == Events)
        added = addItemTo<IfSchedulerAddEvent>(taskId, type, &QSchedulerAddEventRes::eventId, &newId);
    else if (kind == Conditions)
        added = addItemTo<IfSchedulerAddCondition>(
            taskId, type, &QSchedulerAddConditionRes::conditionId, &newId);
    else
        added = addItemTo<IfSchedulerAddAction>(taskId, type, &QSchedulerAddActionRes::actionId, &newId);
    endItemChange(kind, type, newId, row, added);
}

void QSchedulerConfigView::modifyItem(Kind kind)
{
    QString itemId;
    const int row = startItemChange(kind, &itemId);
    if (row < 0)
        return;
    endItemChange(kind, itemId.section(QLatin1Char('.'), 0, -2), itemId, row, true);
}

int QSchedulerConfigView::startItemChange(Kind kind, QString* itemId)
{
    *itemId = currentItemId(kind);
    if (itemId->isEmpty())
        return -1;
    const int row = currentRow();
    return disableTaskForChange(row) ? row : -1;
}

void QSchedulerConfigView::endItemChange(
    Kind kind, const QString& type, const QString& itemId, int row, bool open)
{
    const QString config = configOf(kind, type);
    if (open && !config.isEmpty() && m_app->views() && m_app->views()->hasFactory(config))
        openItemConfig(config, itemId);
    restoreTaskEnabled(row);
    showTaskConfig();
}

void QSchedulerConfigView::removeItem(Kind kind)
{
    QString itemId;
    const int row = startItemChange(kind, &itemId);
    if (row < 0)
        return;
    static const char* const titles[3]
        = { QT_TR_NOOP("Remove event"), QT_TR_NOOP("Remove condition"), QT_TR_NOOP("Remove action") };
    static const char* const texts[3] = { QT_TR_NOOP("Are you sure you want to remove selected event?"),
        QT_TR_NOOP("Are you sure you want to remove selected condition?"),
        QT_TR_NOOP("Are you sure you want to remove selected action ?") };
    if (ask(QMessageBox::Question, tr(titles[kind]), tr(texts[kind]), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        const QString taskId = m_tasks[row].id;
        bool removed = false;
        if (kind == Events)
            removed = removeItemFrom<IfSchedulerDelEvent>(taskId, itemId, &QSchedulerDelEventReq::eventId);
        else if (kind == Conditions)
            removed = removeItemFrom<IfSchedulerDelCondition>(
                taskId, itemId, &QSchedulerDelConditionReq::conditionId);
        else
            removed = removeItemFrom<IfSchedulerDelAction>(taskId, itemId, &QSchedulerDelActionReq::actionId);
        if (removed)
            showTaskConfig();
    }
    restoreTaskEnabled(row);
}

void QSchedulerConfigView::openItemConfig(const QString& configView, const QString& itemId)
{
    const int row = currentRow();
    QWidget* view = m_app->views()->createView(this, configView, nullptr, nullptr, QContextData());
    auto* config = qobject_cast<QSchedulerItemConfigView*>(view);
    if (!config || row < 0 || row >= m_tasks.count()) {
        delete view;
        return;
    }
    config->setTaskId(m_tasks[row].id);
    config->setItemId(itemId);
    config->setSchedulerName(m_schedulerName);
    config->load();
    // The dialog may go with this view while its loop runs.
    const QPointer<QSchedulerItemConfigView> held(config);
    runner()(config);
    delete held.data();
}

void QSchedulerConfigView::testTaskStart()
{
    const int row = currentRow();
    const QString actionId = currentItemId(Actions);
    if (row < 0 || row >= m_tasks.count() || actionId.isEmpty()) {
        ask(QMessageBox::Information, tr("Information"), tr("No action selected!"));
        return;
    }
    if (m_tasks[row].status) {
        ask(QMessageBox::Warning, tr("Information"), tr("Task has to be disabled to test actions!"));
        return;
    }
    stopRunningTest();
    m_testButton->setText(tr("Testing..."));
    IfIoManager* io = m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfSchedulerTestTaskItem* test = nullptr;
    if (!Q_VERIFY(io && io->create(&test)))
        return;
    const QIfPtr<IfSchedulerTestTaskItem> hold = QIfPtr<IfSchedulerTestTaskItem>::adopt(test);
    test->req().id = m_tasks[row].id;
    test->req().actionId = actionId;
    test->req().enabled = true;
    m_testTaskId = m_tasks[row].id;
    m_testActionId = actionId;
    send(test, true);
    // The wait dialog may have taken the release: a test is never left running.
    if (!m_testButton->isDown())
        testTaskStop();
}

void QSchedulerConfigView::testTaskStop()
{
    m_testButton->setText(tr("Test"));
    stopRunningTest();
}

void QSchedulerConfigView::stopRunningTest()
{
    if (m_testTaskId.isEmpty() || m_testActionId.isEmpty() || !m_proxy)
        return;
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfSchedulerTestTaskItem* test = nullptr;
    if (!io || !io->create(&test))
        return;
    const QIfPtr<IfSchedulerTestTaskItem> hold = QIfPtr<IfSchedulerTestTaskItem>::adopt(test);
    test->req().id = m_testTaskId;
    test->req().actionId = m_testActionId;
    test->req().enabled = false;
    m_testTaskId.clear();
    m_testActionId.clear();
    // Not waited for: a release never blocks.
    m_proxy->send(test);
}

void QSchedulerConfigView::hideEvent(QHideEvent* event)
{
    stopRunningTest();
    QViewWidget::hideEvent(event);
}
