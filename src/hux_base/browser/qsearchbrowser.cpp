#include "browser/qsearchbrowser.h"

#include "browser/qcsvexport.h"
#include "dialogs/qviewhooks.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/settingsinterface.h"
#include "qhuxutils.h"
#include "widgets/qflowlayout.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHeaderView>
#include <QtXml/QDomDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

using R = QHuxUtils::NamedTimeRange;
const struct
{
    const char* name;
    R range;
} TimeRanges[] = { { QT_TRANSLATE_NOOP("QSearchBrowser", "Last 15 min."), R::Last15Minutes },
    { QT_TRANSLATE_NOOP("QSearchBrowser", "Last hour"), R::LastHour },
    { QT_TRANSLATE_NOOP("QSearchBrowser", "Today"), R::Today },
    { QT_TRANSLATE_NOOP("QSearchBrowser", "Yesterday"), R::Yesterday },
    { QT_TRANSLATE_NOOP("QSearchBrowser", "This week"), R::ThisWeek },
    { QT_TRANSLATE_NOOP("QSearchBrowser", "This month"), R::ThisMonth } };

} // namespace

const QString QSearchBrowser::NamesKey = QStringLiteral("requestNames");
const QString QSearchBrowser::RequestsKey = QStringLiteral("requests");
const QString QSearchBrowser::ServerGroupPrefix = QStringLiteral("group.");
const char* const QSearchBrowser::ArchiveEntry = QT_TRANSLATE_NOOP("QSearchBrowser", "Use archive browser time range");

QStringList QSearchBrowser::timeEntries()
{
    QStringList entries;
    for (const auto& e : TimeRanges)
        entries << QString::fromLatin1(e.name);
    return entries;
}

QList<QPair<QString, QByteArray>> QSearchBrowser::readSearches(
    const QVariant& names, const QVariant& requests, bool* unequal)
{
    const QStringList nameList = names.toStringList();
    const QVariantList requestList = requests.toList();
    if (unequal)
        *unequal = nameList.size() != requestList.size();
    QList<QPair<QString, QByteArray>> read;
    for (int i = 0; i < nameList.size() && i < requestList.size(); ++i)
        read << qMakePair(nameList.at(i), requestList.at(i).toByteArray());
    return read;
}

QSearchBrowser::QSearchBrowser(HuxInterface* app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
}

QWidget* QSearchBrowser::buildSearchRow(const SearchBar& bar)
{
    m_bar = bar;
    auto* top = new QWidget(this);
    m_row = top;
    top->setObjectName(QStringLiteral("widget_2"));
    QFlowLayout* flow = bar.wraps ? new QFlowLayout(top) : nullptr;
    QHBoxLayout* box = flow ? nullptr : new QHBoxLayout(top);
    QLayout* row = flow ? static_cast<QLayout*>(flow) : box;
    const auto addLayout = [&](QLayout* layout) {
        if (flow)
            flow->addLayout(layout);
        else
            box->addLayout(layout);
    };
    const auto addWidgets = [row](const QList<QWidget*>& widgets) {
        for (QWidget* w : widgets)
            row->addWidget(w);
    };
    // Wrapped, a spacer takes only the room a line has to spare: one of fixed width would push
    // "Search" onto a line of its own in a window just too narrow for it.
    const auto addSpacer = [row, flow](int width) {
        row->addItem(new QSpacerItem(flow ? 0 : width, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    };
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setContentsMargins(0, 0, 0, 0);
    m_hideButton = new QPushButton(top);
    m_hideButton->setCheckable(true);
    if (bar.checkableToggle) {
        m_hideButton->setObjectName(QStringLiteral("showHeaderButton"));
        QIcon headerIcon;
        headerIcon.addFile(QStringLiteral(":/icons/panel_resize_down.png"), QSize(), QIcon::Normal, QIcon::On);
        headerIcon.addFile(QStringLiteral(":/icons/panel_resize_up.png"), QSize(), QIcon::Normal, QIcon::Off);
        m_hideButton->setIcon(headerIcon);
    } else {
        m_hideButton->setObjectName(QStringLiteral("hideButton"));
        m_hideButton->setIcon(QIcon(QStringLiteral(":/icons/panel_resize_up.png")));
    }
    row->addWidget(m_hideButton);
    QHBoxLayout* predefined = nullptr;
    if (bar.storedSearches) {
        predefined = new QHBoxLayout();
        predefined->setObjectName(QStringLiteral("horizontalLayout_2"));
        m_predefinedBox = new QComboBox(top);
        m_predefinedBox->setObjectName(QStringLiteral("predefinedComboBox"));
        m_predefinedBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_predefinedBox->setToolTip(tr("Predefined searches"));
        predefined->addWidget(m_predefinedBox);
        connect(m_predefinedBox, QOverload<int>::of(&QComboBox::activated), this,
            &QSearchBrowser::requestActivated);
    }
    if (bar.storedSearches || !bar.exportText.isEmpty()) {
        m_predefinedButton = new QToolButton(top);
        m_predefinedButton->setObjectName(QStringLiteral("predefinedButton"));
        m_predefinedButton->setPopupMode(QToolButton::InstantPopup);
        m_predefinedButton->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    }
    if (predefined) {
        if (m_predefinedButton)
            predefined->addWidget(m_predefinedButton);
        addLayout(predefined);
        addWidgets(bar.afterSearches);
        addSpacer(40);
    } else {
        addWidgets(bar.afterSearches);
        // Without the stored searches the button stands after the spacer, beside the range.
        addSpacer(40);
        if (m_predefinedButton)
            row->addWidget(m_predefinedButton);
    }
    auto* beginLabel = new QLabel(bar.beginText, top);
    beginLabel->setObjectName(QStringLiteral("beginTimeLabel"));
    m_beginEdit = new QDateTimeEdit(top);
    m_beginEdit->setObjectName(QStringLiteral("beginTimeEdit"));
    m_beginEdit->setToolTip(tr("Begin time"));
    auto* endLabel = new QLabel(bar.endText, top);
    endLabel->setObjectName(QStringLiteral("endTimeLabel"));
    m_endEdit = new QDateTimeEdit(top);
    m_endEdit->setObjectName(QStringLiteral("endTimeEdit"));
    m_endEdit->setToolTip(tr("End time"));
    m_beginEdit->setCalendarPopup(true);
    m_endEdit->setCalendarPopup(true);
    m_timeButton = new QPushButton(top);
    m_timeButton->setObjectName(QStringLiteral("timeButton"));
    m_timeButton->setIcon(QIcon(QStringLiteral(":/icons/calendar.png")));
    m_timeButton->setToolTip(tr("Time ranges"));
    // Wrapped, a label goes to the next line with its edit (its buddy) where the two fit one there,
    // and stands on the line before its edit only where they do not (a side panel's width).
    beginLabel->setBuddy(m_beginEdit);
    endLabel->setBuddy(m_endEdit);
    addWidgets({ beginLabel, m_beginEdit, endLabel, m_endEdit, m_timeButton });
    addWidgets(bar.afterRange);
    addSpacer(66);
    addWidgets(bar.beforeSearch);
    m_searchButton = new QPushButton(QIcon(QStringLiteral(":/icons/search.png")), tr("Search"), top);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setMinimumWidth(150);
    row->addWidget(m_searchButton);
    // Connected before the browser's own search: a Search has been asked for from then on.
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] { m_searched = true; });
    connect(m_timeButton, &QAbstractButton::clicked, this, &QSearchBrowser::showTimeMenu);
    return top;
}

void QSearchBrowser::setHeader(QWidget* header)
{
    m_header = header;
    if (m_bar.checkableToggle) {
        m_hideButton->setChecked(false);
        m_header->hide();
        connect(m_hideButton, &QPushButton::toggled, m_header, &QWidget::setVisible);
    } else {
        connect(m_hideButton, &QPushButton::clicked, this, &QSearchBrowser::showOrHideHeader);
    }
}

QSearchBrowser::HeaderForm QSearchBrowser::buildHeaderForm(const QString& userLabel, QLineEdit** userEdit)
{
    HeaderForm header;
    header.widget = new QWidget(this);
    header.widget->setObjectName(QStringLiteral("headerWidget"));
    setHeader(header.widget);
    header.filters = new QHBoxLayout(header.widget);
    header.filters->setObjectName(QStringLiteral("horizontalLayout"));
    header.filters->setContentsMargins(0, 0, 0, 0);
    header.form = new QFormLayout();
    header.form->setObjectName(QStringLiteral("formLayout"));
    header.form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    header.filters->addLayout(header.form);
    *userEdit = new QLineEdit(header.widget);
    addFormRow(header, userLabel, "userLabel", *userEdit, "userLineEdit");
    return header;
}

void QSearchBrowser::addFormRow(
    const HeaderForm& header, const QString& text, const char* labelName, QWidget* field, const char* fieldName)
{
    auto* label = new QLabel(text, header.widget);
    label->setObjectName(QString::fromLatin1(labelName));
    field->setObjectName(QString::fromLatin1(fieldName));
    header.form->addRow(label, field);
}

QXmlTreeWidget* QSearchBrowser::buildServerTree(QWidget* parent)
{
    m_serverTree = new QXmlTreeWidget(parent);
    m_serverTree->setObjectName(QStringLiteral("dvrTreeWidget"));
    m_serverTree->headerItem()->setText(0, QStringLiteral("1"));
    m_serverTree->header()->setVisible(false);
    m_serverTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_serverTree->setSelectionMode(QAbstractItemView::NoSelection);
    if (m_app)
        m_serverTree->setIconManager(m_app->icons());
    m_serverTree->setDragEnabled(false);
    connect(m_serverTree, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { QHuxUtils::treeSelectionMenu(this, pos, m_serverTree, ServerGroupPrefix); });
    return m_serverTree;
}

void QSearchBrowser::loadServerTree(IfDvrController* controller, int kinds, bool keepChecked)
{
    if (!controller)
        return;
    const QStringList checked = keepChecked ? checkedServers() : QStringList();
    QDomDocument document;
    qParseItemXml(controller->tree(kinds), &document);
    const QDomElement root = document.firstChildElement();
    if (root.isNull())
        m_serverTree->clear();
    else
        m_serverTree->setContent(root, true);
    m_serverTree->expandAll();
    if (keepChecked)
        setCheckedServers(checked);
}

QStringList QSearchBrowser::checkedServers() const { return m_serverTree->checkedObjects(ServerGroupPrefix); }

void QSearchBrowser::setCheckedServers(const QStringList& ids)
{
    m_serverTree->setCheckedObjects(QSet<QString>(ids.begin(), ids.end()), ServerGroupPrefix);
}

void QSearchBrowser::setResults(QTreeWidget* tree, int columns)
{
    m_results = tree;
    tree->setObjectName(QStringLiteral("treeWidget"));
    tree->setFrameShape(QFrame::NoFrame);
    tree->setAlternatingRowColors(true);
    tree->setRootIsDecorated(false);
    tree->setColumnCount(columns);
}

void QSearchBrowser::adoptResults(QTreeWidget* tree) { m_results = tree; }

void QSearchBrowser::buildSearchesMenu()
{
    auto* menu = new QMenu(m_predefinedButton);
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    auto icon = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name), 0) : QIcon(); };
    if (m_bar.storedSearches) {
        menu->addAction(icon("add"), m_bar.addText.isEmpty() ? tr("Add predefined search...") : m_bar.addText, this,
            &QSearchBrowser::addRequest);
        menu->addAction(icon("delete"), m_bar.deleteText.isEmpty() ? tr("Delete predefined search...") : m_bar.deleteText,
            this, &QSearchBrowser::delRequest);
        menu->addSeparator();
    }
    menu->addAction(icon("save"), m_bar.exportText, this, &QSearchBrowser::exportToCSV);
    m_predefinedButton->setMenu(menu);
}

void QSearchBrowser::setSearchBarTabOrder()
{
    QList<QWidget*> chain { m_hideButton };
    if (m_predefinedBox)
        chain << m_predefinedBox;
    if (m_predefinedButton)
        chain << m_predefinedButton;
    chain << m_bar.afterSearches << m_beginEdit << m_endEdit << m_timeButton << m_bar.afterRange
          << m_bar.beforeSearch << m_searchButton;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void QSearchBrowser::setTodayRange()
{
    const auto today = QHuxUtils::namedTimeRange(R::Today, now());
    m_beginEdit->setDateTime(today.first);
    m_endEdit->setDateTime(today.second);
}

QDateTime QSearchBrowser::now() const { return QDateTime::currentDateTime(); }

ArchivePlayerInterface* QSearchBrowser::archivePlayer() const { return nullptr; }

void QSearchBrowser::requestActivated(int) { }

void QSearchBrowser::storeCurrentSearch() { }

void QSearchBrowser::logLine(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QSearchBrowser::logAssertion(const QString& condition) const { logLine(condition); }

void QSearchBrowser::showOrHideHeader()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const bool show = m_header->isHidden();
    m_header->setVisible(show);
    if (icons)
        m_hideButton->setIcon(
            icons->icon(show ? QStringLiteral("panel_resize_up") : QStringLiteral("panel_resize_down"), 0));
}

void QSearchBrowser::addTimeEntries(QMenu* menu) const
{
    for (const auto& e : TimeRanges)
        menu->addAction(tr(e.name))->setData(QString::fromLatin1(e.name));
    menu->addSeparator();
    QAction* coupling = menu->addAction(tr(ArchiveEntry));
    coupling->setCheckable(true);
    coupling->setChecked(m_useArchiveRange);
    coupling->setData(QString::fromLatin1(ArchiveEntry));
}

void QSearchBrowser::showTimeMenu()
{
    QMenu menu;
    addTimeEntries(&menu);
    QAction* chosen = runMenu(&menu, m_timeButton->mapToGlobal(QPoint(5, 5)));
    if (chosen)
        applyTimeEntry(chosen->data().toString());
}

void QSearchBrowser::applyTimeEntry(const QString& entry)
{
    if (entry == QLatin1String(ArchiveEntry)) {
        m_useArchiveRange = !m_useArchiveRange;
        followArchiveRange();
        return;
    }
    for (const auto& e : TimeRanges) {
        if (entry != QLatin1String(e.name))
            continue;
        // "Now" is read once the choice is made.
        const auto range = QHuxUtils::namedTimeRange(e.range, now());
        m_beginEdit->setDateTime(range.first);
        m_endEdit->setDateTime(range.second);
    }
}

void QSearchBrowser::setUseArchiveRange(bool use)
{
    m_useArchiveRange = use;
    followArchiveRange();
}

void QSearchBrowser::followArchiveRange()
{
    if (ArchivePlayerInterface* player = archivePlayer())
        showArchiveRange(player->mapBegin(), player->mapEnd());
}

void QSearchBrowser::showArchiveRange(qint64 begin, qint64 end)
{
    if (!m_useArchiveRange)
        return;
    m_beginEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(begin));
    m_endEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(end));
}

void QSearchBrowser::showRows(const QList<QTreeWidgetItem*>& rows, bool overflow, const AnswerTexts& texts,
    const std::function<void()>& fitColumns)
{
    // An answer shown is a search made, however it was asked for (a stored search's pick too).
    m_searched = true;
    m_results->clear();
    if (rows.isEmpty()) {
        showBox(QMessageBox::Information, texts.title, texts.none, QMessageBox::Ok);
        return;
    }
    m_results->setSortingEnabled(false);
    m_results->addTopLevelItems(rows);
    m_results->setSortingEnabled(true);
    if (fitColumns)
        fitColumns();
    if (overflow)
        showBox(QMessageBox::Information, texts.overflowTitle, texts.overflow, QMessageBox::Ok);
}

void QSearchBrowser::openStoredSearches(const QString& group, QStoredSearchesBase* list, const StoredSearchTexts& texts)
{
    m_storedTexts = texts;
    openStoredSearches(group, list);
}

void QSearchBrowser::openStoredSearches(const QString& group, QStoredSearchesBase* list)
{
    m_stored = list;
    if (m_app && m_app->settings()) {
        m_searches = m_app->settings()->globalSettings(group);
        if (m_searches)
            m_searches->setParent(this);
    }
}

void QSearchBrowser::loadRequests()
{
    if (!m_stored)
        return;
    const QList<QPair<QString, QByteArray>> defaults = defaultSearches();
    if (!m_searches && defaults.isEmpty())
        return;
    m_predefinedBox->clear();
    m_stored->clear();
    if (m_searches) {
        bool unequal = false;
        const auto read = readStoredSearches(m_searches->value(m_storedTexts.namesKey, QVariant()),
            m_searches->value(m_storedTexts.requestsKey, QVariant()), &unequal);
        if (unequal)
            logAssertion(m_storedTexts.unequalRead);
        for (const auto& entry : read) {
            m_stored->appendBytes(entry.second);
            m_predefinedBox->addItem(entry.first);
        }
        // The group takes a write lock only once it has been read.
        m_searches->setValid();
    }
    if (m_predefinedBox->count() == 0) {
        for (const auto& entry : defaults) {
            m_stored->appendBytes(entry.second);
            m_predefinedBox->addItem(entry.first);
        }
    }
    if (m_predefinedBox->count() > 0) {
        m_predefinedBox->setCurrentIndex(0);
        requestActivated(0);
    }
}

QList<QPair<QString, QByteArray>> QSearchBrowser::readStoredSearches(
    const QVariant& names, const QVariant& requests, bool* unequal)
{
    return readSearches(names, requests, unequal);
}

QList<QPair<QString, QByteArray>> QSearchBrowser::defaultSearches() const { return {}; }

void QSearchBrowser::saveRequests()
{
    // Without the lock nothing is stored and nothing is said.
    if (!m_searches || !m_stored || !m_searches->lockForWrite())
        return;
    QVariantList requests;
    for (int i = 0; i < m_stored->size(); ++i)
        requests << m_stored->bytesAt(i);
    QStringList names;
    for (int i = 0; i < m_predefinedBox->count(); ++i)
        names << m_predefinedBox->itemText(i);
    if (names.size() != requests.size())
        logAssertion(m_storedTexts.unequalWritten);
    m_searches->setValue(m_storedTexts.namesKey, names);
    m_searches->setValue(m_storedTexts.requestsKey, requests);
    m_searches->commit();
}

void QSearchBrowser::addRequest()
{
    addStoredSearch([this](QString& name) { return askSearchName(name); });
}

void QSearchBrowser::delRequest()
{
    removeStoredSearch([this] { return confirmDelete(); });
}

bool QSearchBrowser::addStoredSearch(const std::function<bool(QString& name)>& askName)
{
    if (!m_stored || !m_predefinedBox)
        return false;
    QString name = m_predefinedBox->currentText();
    // The prompt's loop may close the browser.
    const QPointer<QSearchBrowser> self(this);
    if (!askName(name) || !self || name.isEmpty())
        return false;
    storeCurrentSearch();
    m_predefinedBox->addItem(name);
    saveRequests();
    m_predefinedBox->setCurrentIndex(m_predefinedBox->count() - 1);
    return true;
}

bool QSearchBrowser::removeStoredSearch(const std::function<bool()>& confirm)
{
    const int index = m_predefinedBox ? m_predefinedBox->currentIndex() : -1;
    if (index < 0 || !m_stored)
        return false;
    const QPointer<QSearchBrowser> self(this);
    if (!confirm() || !self)
        return false;
    // The search goes before its name: a browser that applies the new current entry as the name
    // leaves the box (the analytics view) applies the one that follows, not the one removed.
    if (index >= m_stored->size())
        logAssertion(m_storedTexts.missing);
    else
        m_stored->removeAt(index);
    m_predefinedBox->removeItem(index);
    saveRequests();
    return true;
}

bool QSearchBrowser::askSearchName(QString& name)
{
    return QViewHooks::askText(this, tr("Add predefined search"), tr("Name:"), name);
}

bool QSearchBrowser::confirmDelete()
{
    return showBox(QMessageBox::Question, tr("Delete predefined search"),
               tr("Are you sure you want to delete this element?"), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QAction* QSearchBrowser::runMenu(QMenu* menu, const QPoint& globalPos) { return QViewHooks::runMenu(menu, globalPos); }

QMessageBox::StandardButton QSearchBrowser::showBox(
    QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    return QViewHooks::message(icon, this, title, text, buttons);
}

QString QSearchBrowser::chooseExportFile(const QString& title, const QString& suggested)
{
    return chooseCsvFile(this, title, suggested);
}

void QSearchBrowser::exportToCSV()
{
    // A browser without the base's results tree exports its own way (and overrides this).
    if (!m_results)
        return;
    exportCsv(m_bar.exportTitle.isEmpty() ? tr("Export list") : m_bar.exportTitle, m_bar.exportName,
        [this](QHuxUtils::CsvWriter& csv) { QHuxUtils::exportTreeToCsv(m_results, csv, true); });
}

bool QSearchBrowser::searchedForExport(QTreeWidget* tree)
{
    if (m_searched || !m_searchButton)
        return true;
    m_searchButton->click();
    return tree && tree->topLevelItemCount() > 0;
}

void QSearchBrowser::exportCsv(
    const QString& title, const QString& fileName, const std::function<void(QHuxUtils::CsvWriter&)>& write)
{
    QCsvExportHooks hooks;
    hooks.chooseFile = [this](const QString& chooserTitle, const QString& suggested) {
        return chooseExportFile(chooserTitle, suggested);
    };
    hooks.box = [this](QMessageBox::Icon icon, const QString& boxTitle, const QString& text) {
        showBox(icon, boxTitle, text, QMessageBox::Ok);
    };
    hooks.results = [this] { return searchedForExport(m_results); };
    exportCsvFile(this, title, fileName, write, hooks);
}
