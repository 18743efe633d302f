#include "browser/qdvralarmsbrowser.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "files/qsystemreport.h"
#include "handle/qdvralarmstatusdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/settingsinterface.h"
#include "qbinio.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"
#include "qhuxutils.h"
#include "texts/qeventtexts.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QSet>
#include <QtGui/QTextDocument>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

// The recording servers, the central server and their channels.
constexpr int ServerKinds
    = IfDvrController::LocalRecordingServer | IfDvrController::CentralServerItem | IfDvrController::ServerChannels;
const QString SearchesGroup = QStringLiteral("dvrAlarmsSearches");

QDvrAlarmsBrowser::Clock& clockHook()
{
    static QDvrAlarmsBrowser::Clock clock;
    return clock;
}

QDateTime localNow() { return clockHook() ? clockHook()() : QDateTime::currentDateTime(); }

// The timestamp delegate's texts, each made once per answer: measuring the columns, painting and
// the export ask for the same cells again, and each text costs a time-zone conversion.
class CachedTimestampDelegate : public QTimestampItemDelegate
{
public:
    using QTimestampItemDelegate::QTimestampItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.type() != QVariant::LongLong)
            return QTimestampItemDelegate::displayText(value, locale);
        if (locale != m_locale) {
            m_texts.clear();
            m_locale = locale;
        }
        const qint64 ms = value.toLongLong();
        auto it = m_texts.constFind(ms);
        if (it == m_texts.constEnd())
            it = m_texts.insert(ms, QTimestampItemDelegate::displayText(value, locale));
        return *it;
    }
    void clear() { m_texts.clear(); }
    // The text without keeping it: the columns' measure sees every row once, painting only those
    // on screen.
    QString uncachedText(const QVariant& value, const QLocale& locale) const
    {
        return QTimestampItemDelegate::displayText(value, locale);
    }

private:
    mutable QHash<qint64, QString> m_texts;
    mutable QLocale m_locale;
};

using C = QDvrAlarmsBrowser;

// The names an answer's rows share, each asked of its owner once per answer: most alarms of a
// search share their statuses, configurations, servers and severities.
struct RowNames
{
    const QDvrAlarmManager* manager = nullptr;
    IfDeviceManager* devices = nullptr;
    QHash<int, QString> statuses;
    QHash<QString, QString> alarms;
    QHash<QString, QString> servers;
    QHash<int, QString> severities;
    QString unknownServer = QDvrAlarmsBrowser::tr("...");
    QString placeholder = QDvrAlarmsBrowser::tr("Loading data...");
    QColor historyColour;

    QString status(int value)
    {
        auto it = statuses.constFind(value);
        return it != statuses.constEnd() ? *it : *statuses.insert(value, manager->statusName(value));
    }
    QString alarm(const QString& id)
    {
        auto it = alarms.constFind(id);
        return it != alarms.constEnd() ? *it : *alarms.insert(id, manager->configuration(id).name);
    }
    QString server(const QString& dvrId)
    {
        auto it = servers.constFind(dvrId);
        if (it != servers.constEnd())
            return *it;
        const QString name = devices ? devices->deviceText(dvrId) : QString();
        return *servers.insert(dvrId, name.isEmpty() ? unknownServer : name);
    }
    QString severity(int value)
    {
        auto it = severities.constFind(value);
        return it != severities.constEnd() ? *it : *severities.insert(value, dvrEventSeverityName(value));
    }
};

RowNames makeRowNames(const QDvrAlarmManager* manager, HuxInterface* app, const QColor& text)
{
    RowNames names;
    names.manager = manager;
    names.devices = app && app->core() ? app->core()->devices() : nullptr;
    names.historyColour = text;
    names.historyColour.setAlpha(int(text.alpha() * 0.6));
    return names;
}

// A result or history row that makes its cells from its alarm when the view asks for them, so that
// a full answer costs one item per alarm and no variant per cell. What is set on the row later (a
// status edit) is kept by the item as usual and wins over the alarm's own cell.
class AlarmRow : public QTreeWidgetItem
{
public:
    AlarmRow(const QDvrEvent& event, RowNames& names)
        : QTreeWidgetItem(C::ResultItem)
        , m_event(event)
        , m_server(names.server(event.dvrId))
        , m_severity(names.severity(event.severity))
        , m_named(names.manager != nullptr)
    {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (m_named) {
            m_alarm = names.alarm(event.data);
            m_status = names.status(int(event.value));
        }
        if (event.type == 101)
            m_colour = names.historyColour;
        else if (event.value == 0)
            m_colour = Qt::red;
        else if (event.value == 1)
            m_colour = Qt::darkRed;
        else if (event.value == 2)
            m_colour = QColor(200, 0, 0, 255);
    }

    // The text of a column that shows one of the alarm's texts as it is; null for the others.
    const QString* textCell(int column) const
    {
        switch (column) {
        case C::Alarm:
            return m_named ? &m_alarm : nullptr;
        case C::Status:
            return m_named ? &m_status : nullptr;
        case C::Dvr:
            return &m_server;
        case C::Source:
            return &m_event.sourceName;
        case C::User:
            return &m_event.user;
        case C::Severity:
            return &m_severity;
        case C::Message:
            return &m_event.message;
        default:
            return nullptr;
        }
    }

    // The alarm's own display value of the column, without what was set on the row.
    QVariant cell(int column) const
    {
        switch (column) {
        case C::SentAt:
            return qlonglong(m_event.time1);
        case C::ConfirmedAt:
            if (m_event.localTime1 == m_event.localTime2)
                return QStringLiteral("-");
            return qlonglong(m_event.time2);
        case C::Id:
            return QString::number(m_event.id);
        case C::Alarm:
            return m_named ? QVariant(m_alarm) : QVariant();
        case C::Status:
            return m_named ? QVariant(m_status) : QVariant();
        case C::Dvr:
            return m_server;
        case C::Source:
            return m_event.sourceName;
        case C::User:
            return m_event.user;
        case C::Severity:
            return m_severity;
        case C::Message:
            return m_event.message;
        default:
            return QVariant();
        }
    }

    void setData(int column, int role, const QVariant& value) override
    {
        m_edited = true;
        QTreeWidgetItem::setData(column, role, value);
    }

    QVariant data(int column, int role) const override
    {
        if (column < 0 || column >= C::ColumnCount)
            return QVariant();
        if (m_edited) {
            const QVariant stored = QTreeWidgetItem::data(column, role);
            if (stored.isValid())
                return stored;
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return cell(column);
        case Qt::UserRole:
            return user(column);
        case Qt::ToolTipRole:
            // A tool tip that looks like markup would be drawn as rich text: the server's text
            // stays text.
            if (column == C::Message)
                return Qt::convertFromPlainText(m_event.message, Qt::WhiteSpaceNormal);
            break;
        case Qt::ForegroundRole:
            if (m_colour.isValid())
                return QVariant::fromValue(QBrush(m_colour));
            break;
        default:
            break;
        }
        return QVariant();
    }

    // Sorting on the time sent compares the times without a variant each; every other column sorts
    // as any row does.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        if (typeid(other) == typeid(AlarmRow)) {
            const auto& row = static_cast<const AlarmRow&>(other);
            const QTreeWidget* view = treeWidget();
            if (!m_edited && !row.m_edited && (view ? view->sortColumn() : 0) == C::SentAt)
                return m_event.time1 < row.m_event.time1;
        }
        return QTreeWidgetItem::operator<(other);
    }

private:
    QVariant user(int column) const
    {
        switch (column) {
        case C::SentAt:
            return qlonglong(m_event.time1);
        case C::ConfirmedAt:
            return qlonglong(m_event.time2);
        case C::Id:
            return int(m_event.type);
        case C::Status:
            return int(m_event.value);
        case C::Dvr:
            return m_event.dvrId;
        default:
            return QVariant();
        }
    }

    QDvrEvent m_event;
    QString m_alarm;
    QString m_status;
    QString m_server;
    QString m_severity;
    QColor m_colour;
    bool m_named;
    bool m_edited = false;
};

// The unfold arrow's child until the alarm's history is loaded; its text is shared by all of them.
class PlaceholderRow : public QTreeWidgetItem
{
public:
    PlaceholderRow(QTreeWidgetItem* parent, const QString& text)
        : QTreeWidgetItem(parent, C::PlaceholderItem)
        , m_text(text)
    {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    QVariant data(int column, int role) const override
    {
        const QVariant stored = QTreeWidgetItem::data(column, role);
        if (stored.isValid() || column != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
            return stored;
        return m_text;
    }

private:
    QString m_text;
};

} // namespace

// The widest of a column's texts in the results' font. Widths are kept across answers (the same
// servers, statuses and users come back search after search). A text whose digits can be swapped
// for "0" without changing its width (the font's digits are all as wide and no pair with them is
// kerned) is measured by that pattern, so the 1,000 time texts of a full answer take a handful of
// measures. Of the texts not measured before, only those that can be the widest are shaped: a Latin
// text is never wider than the sum of its characters' advances (kerning and ligatures narrow it),
// so they are shaped widest sum first until the next sum lies below the widest width found.
struct QDvrAlarmsBrowser::TextWidths
{
    static constexpr int MaxKept = 4096;
    // Kerning that widens a Latin pair is rare and small; this much of it is allowed for.
    static constexpr qreal WideningSlack = 3;
    // Characters up to the end of Latin Extended-B have a kept advance and a bounded width.
    static constexpr ushort BoundedChars = 0x250;
    QFont font;
    QString fontKey;
    QHash<QString, int> widths;
    // Widths of the digit patterns the font measures the same for all their texts.
    QHash<QString, int> patterns;
    QHash<QString, bool> digitsFree;
    std::vector<qreal> advances;
    QString buffer;
    // The header's own measure asks the style each time; its texts change only with a translation.
    QHash<QString, int> headers;
    QStyle* style = nullptr;
    // The column being measured: the widest width known, the texts still to measure with their bound.
    int widest = 0;
    struct Open
    {
        qreal bound;
        QString key;
        bool pattern;
    };
    QVector<Open> open;

    void useFont(const QFont& f)
    {
        if (fontKey == f.key())
            return;
        widths.clear();
        patterns.clear();
        digitsFree.clear();
        headers.clear();
        advances.assign(BoundedChars, -1);
        font = f;
        fontKey = f.key();
    }

    int headerWidth(QHeaderView* header, int section)
    {
        if (style != header->style()) {
            headers.clear();
            style = header->style();
        }
        // The font and the sort arrow change the measure as well as the text.
        const QString text = header->model()->headerData(section, Qt::Horizontal).toString() + QChar::Null
            + header->font().key() + QChar::Null
            + QString::number(
                int(header->isSortIndicatorShown()) + 2 * int(header->sortIndicatorSection() == section));
        auto it = headers.constFind(text);
        return it != headers.constEnd() ? *it : *headers.insert(text, header->sectionSizeHint(section));
    }

    void beginColumn(int width)
    {
        widest = width;
        open.clear();
    }

    void add(const QString& text)
    {
        int firstDigit = -1;
        for (int i = 0; i < text.size() && firstDigit < 0; ++i)
            if (text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
                firstDigit = i;
        if (firstDigit >= 0) {
            // One buffer for all patterns: most are found, and a found one needs no copy.
            buffer.resize(text.size());
            QChar* out = buffer.data();
            for (int i = 0; i < text.size(); ++i) {
                const ushort ch = text.at(i).unicode();
                out[i] = ch >= '0' && ch <= '9' ? QLatin1Char('0') : text.at(i);
            }
            auto it = patterns.constFind(buffer);
            if (it != patterns.constEnd()) {
                widest = qMax(widest, *it);
                return;
            }
            if (swappable(buffer)) {
                addOpen(buffer, true);
                return;
            }
        }
        auto it = widths.constFind(text);
        if (it != widths.constEnd()) {
            widest = qMax(widest, *it);
            return;
        }
        addOpen(text, false);
    }

    void addOpen(const QString& key, bool pattern)
    {
        const qreal sum = bound(key);
        if (sum < 0)
            widest = qMax(widest, measure(key, pattern));
        else if (sum + WideningSlack > widest)
            open.append({ sum, key, pattern });
    }

    // The widest width of the column; a heap on the sums gives the next candidate.
    int endColumn()
    {
        auto lessBound = [](const Open& a, const Open& b) { return a.bound < b.bound; };
        std::make_heap(open.begin(), open.end(), lessBound);
        for (auto end = open.end(); end != open.begin() && open.front().bound + WideningSlack > widest;) {
            std::pop_heap(open.begin(), end, lessBound);
            --end;
            widest = qMax(widest, measure(end->key, end->pattern));
        }
        open.clear();
        return widest;
    }

    // The kept width, else the text's own measure (kept).
    int measure(const QString& key, bool pattern)
    {
        QHash<QString, int>& kept = pattern ? patterns : widths;
        auto it = kept.constFind(key);
        if (it != kept.constEnd())
            return *it;
        if (kept.size() >= MaxKept)
            kept.clear();
        return *kept.insert(key, QFontMetrics(font).horizontalAdvance(key));
    }

    // The sum of the characters' advances; -1 for a text with a character beyond the Latin ones.
    qreal bound(const QString& text)
    {
        qreal sum = 0;
        for (QChar ch : text) {
            if (ch.unicode() >= BoundedChars)
                return -1;
            qreal& advance = advances[ch.unicode()];
            if (advance < 0)
                advance = QFontMetricsF(font).horizontalAdvance(ch);
            sum += advance;
        }
        return sum;
    }

    // Every digit next to every other character of the pattern (and to the digits) gives one width.
    bool swappable(const QString& pattern)
    {
        QString others;
        for (QChar ch : pattern)
            if (ch != QLatin1Char('0') && !others.contains(ch))
                others += ch;
        std::sort(others.begin(), others.end());
        auto it = digitsFree.constFind(others);
        if (it != digitsFree.constEnd())
            return *it;
        const QFontMetricsF exact(font);
        auto probe = [&](QChar d) {
            QString text = QStringLiteral("0") + d + QLatin1Char('0') + d + d;
            for (QChar c : others)
                text += c + QString(d) + c;
            return exact.horizontalAdvance(text);
        };
        const qreal zero = probe(QLatin1Char('0'));
        bool same = true;
        for (char d = '1'; d <= '9' && same; ++d)
            same = probe(QLatin1Char(d)) == zero;
        if (digitsFree.size() >= MaxKept)
            digitsFree.clear();
        return *digitsFree.insert(others, same);
    }
};

void QDvrAlarmsBrowser::setClock(Clock clock) { clockHook() = std::move(clock); }

QByteArray QDvrAlarmsBrowser::encodeRequest(const QDvrAlarmBrowseReq& request)
{
    return QBinIoWriter::toBytes(request);
}

QDvrAlarmBrowseReq QDvrAlarmsBrowser::decodeRequest(const QByteArray& bytes)
{
    QDvrAlarmBrowseReq request;
    QBinIoReader reader(bytes);
    qint64 wide = 0;
    qint32 narrow = 0;
    QString text;
    if (!reader.read(wide))
        return request;
    request.begin = wide;
    if (!reader.read(wide))
        return request;
    request.end = wide;
    if (!readList(reader, &request.severities) || !reader.read(narrow))
        return request;
    request.status = narrow;
    if (!reader.read(wide))
        return request;
    request.expireTime = wide;
    if (!readList(reader, &request.dvrIds) || !reader.read(text))
        return request;
    request.user = text;
    if (reader.read(narrow))
        request.limit = narrow;
    return request;
}

QList<QPair<QString, QDvrAlarmBrowseReq>> QDvrAlarmsBrowser::readRequests(
    const QVariant& names, const QVariant& requests, bool* unequal)
{
    QList<QPair<QString, QDvrAlarmBrowseReq>> read;
    for (const auto& entry : readSearches(names, requests, unequal))
        read << qMakePair(entry.first, decodeRequest(entry.second));
    return read;
}

QDvrAlarmsBrowser::QDvrAlarmsBrowser(QDvrAlarmManager* manager, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_alarmManager(manager)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    Q_UNUSED(viewName)
    buildForm();
    delete localSettings;
    delete globalSettings;
    openStoredSearches(SearchesGroup, &m_requests);
    IfApp* core = app ? app->core() : nullptr;
    const QString alarms
        = QConfigItemInfo(QStringLiteral("object.alarms"), QStringLiteral("centralServer")).name();
    if (!core || !core->objects() || !core->objects()->object(alarms, &m_proxy)) {
        m_proxy = nullptr;
        logLine(QStringLiteral("app()->core()->objects()->object(proxyInfo.name(), &m_proxy)"));
    }

    results()->setColumnHidden(Id, true);
    results()->setItemDelegateForColumn(SentAt, new CachedTimestampDelegate(this));
    results()->setItemDelegateForColumn(ConfirmedAt, new CachedTimestampDelegate(this));
    setTodayRange();
    buildSearchesMenu();

    IfDvrController* controller = nullptr;
    if (core && core->plugins() && core->plugins()->object(QStringLiteral("DvrController"), &controller))
        m_controller = controller;
    if (m_controller) {
        loadServerTree(m_controller, ServerKinds, false);
        QDomDocument selection;
        qParseItemXml(
            m_controller->tree(IfDvrController::LocalRecordingServer | IfDvrController::CentralServerItem
                | IfDvrController::Workstation | IfDvrController::ServerChannels),
            &selection);
        const QStringList objects = treeObjects(selection.firstChildElement());
        setCheckedServers(objects);
        m_callback->connectEmpty(m_controller->listNotifier(), this, &QDvrAlarmsBrowser::onTreeChanged);
    }

    connect(searchButton(), &QPushButton::clicked, this, &QDvrAlarmsBrowser::searchEvents);
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    if (QObject* playerObject = archive ? archive->playerObject(m_context.validArchNumber(app)) : nullptr)
        connect(playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this,
            SLOT(archiveMapRangeChanged(qint64, qint64)));
    connect(results(), &QWidget::customContextMenuRequested, this, &QDvrAlarmsBrowser::showAlarmContextMenu);
    connect(results(), &QTreeWidget::itemExpanded, this, &QDvrAlarmsBrowser::showModifiedAlarms);
    if (m_alarmManager)
        connect(m_alarmManager, &QDvrAlarmManager::statusNamesChanged, this,
            &QDvrAlarmsBrowser::initStatusComboBox);
    connect(m_severityList, &QWidget::customContextMenuRequested, this,
        &QDvrAlarmsBrowser::showSeverityContextMenu);
    initStatusComboBox();
    // The panel counts as hidden until the view is first shown: the toggle then leaves it visible.
    headerWidget()->hide();
    showOrHideHeader();
}

QDvrAlarmsBrowser::~QDvrAlarmsBrowser()
{
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

void QDvrAlarmsBrowser::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmsBrowser"));
    resize(1447, 917);
    setWindowTitle(tr("Alarms browser"));
    // "hideButton" and the stored searches.
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addWidget(
        buildSearchRow({ false, true, tr("Begin:"), tr("End:"), tr("Export to CSV..."), QStringLiteral("alarms") }));
    const HeaderForm filters = buildHeaderForm(tr("User:"), &m_userEdit);
    QWidget* header = filters.widget;
    m_statusBox = new QComboBox(header);
    addFormRow(filters, tr("Status:"), "statusLabel", m_statusBox, "statusComboBox");
    m_severityList = new QListWidget(header);
    m_severityList->setObjectName(QStringLiteral("severityWidget"));
    m_severityList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_severityList->setAlternatingRowColors(true);
    m_severityList->setSelectionMode(QAbstractItemView::NoSelection);
    const char* severities[]
        = { QT_TR_NOOP("Report"), QT_TR_NOOP("Normal"), QT_TR_NOOP("Warning"), QT_TR_NOOP("Critical") };
    for (const char* name : severities) {
        auto* entry = new QListWidgetItem(tr(name), m_severityList);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Checked);
    }
    filters.filters->addWidget(m_severityList);
    filters.filters->addWidget(buildServerTree(header));
    filters.filters->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(header);

    setResults(new QTreeWidget(this), ColumnCount);
    results()->setContextMenuPolicy(Qt::CustomContextMenu);
    results()->setHeaderLabels({ tr("Sent at"), tr("Confrimed at"), tr("ID"), tr("Alarm"), tr("Status"),
        tr("DVR"), tr("Source"), tr("User"), tr("Severity"), tr("Message") });
    layout->addWidget(results(), 1);

    setSearchBarTabOrder();
    setTabOrder(searchButton(), m_userEdit);
    setTabOrder(m_userEdit, m_statusBox);
    setTabOrder(m_statusBox, m_severityList);
    setTabOrder(m_severityList, dvrTree());
    setTabOrder(dvrTree(), results());
}

ArchivePlayerInterface* QDvrAlarmsBrowser::archivePlayer() const { return m_context.archivePlayer(app()); }

QDateTime QDvrAlarmsBrowser::now() const { return localNow(); }

void QDvrAlarmsBrowser::onTreeChanged() { loadServerTree(m_controller, ServerKinds, true); }

void QDvrAlarmsBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadRequests();
    initStatusComboBox();
}

void QDvrAlarmsBrowser::initStatusComboBox()
{
    m_statusBox->clear();
    m_statusBox->addItem(tr("All"));
    if (m_alarmManager) {
        const QMap<int, QString> names = m_alarmManager->statusNames();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            m_statusBox->addItem(it.value());
    }
    m_statusBox->setCurrentIndex(0);
}

QDvrAlarmBrowseReq QDvrAlarmsBrowser::currentRequest() const
{
    QDvrAlarmBrowseReq req;
    req.limit = Limit;
    req.user = m_userEdit->text();
    // The row, not the status id: the server's side of the filter reads it so.
    req.status = m_statusBox->currentIndex() - 1;
    req.begin = beginEdit()->dateTime().toMSecsSinceEpoch();
    req.end = endEdit()->dateTime().toMSecsSinceEpoch();
    req.expireTime = 0;
    for (int i = 0; i < m_severityList->count(); ++i)
        if (m_severityList->item(i)->checkState() == Qt::Checked)
            req.severities << i;
    req.dvrIds = checkedServers();
    return req;
}

void QDvrAlarmsBrowser::searchEvents()
{
    const QIfPtr<IfDvrAlarmBrowse> cmd = qCreateMessage<IfDvrAlarmBrowse>(app());
    if (!cmd)
        return;
    cmd->req() = currentRequest();
    // Nothing goes through a missing proxy.
    if (!m_proxy)
        return;
    m_proxy->send(cmd.get());
    if (executeCmd(cmd.get(), this, app()->log(), tr("Cannot retrieve requested data!")))
        showResponse(cmd->res());
}

void QDvrAlarmsBrowser::showResponse(const QDvrAlarmBrowseRes& response)
{
    for (int c : { SentAt, ConfirmedAt })
        if (auto* cached = dynamic_cast<CachedTimestampDelegate*>(results()->itemDelegateForColumn(c)))
            cached->clear();
    RowNames names = makeRowNames(m_alarmManager, app(), textColour());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(response.events.size());
    for (const QDvrEvent& event : response.events) {
        auto* item = new AlarmRow(event, names);
        if (event.value >= 3)
            new PlaceholderRow(item, names.placeholder);
        rows << item;
    }
    showRows(rows, response.overflow,
        { tr("Browse alarms"), tr("No alarms found matching these criteria!"), tr("Alarm limit exceeded"),
            tr("Only %1 alarms can be displayed.").arg(Limit) },
        [&] {
            // The named columns show only the names the rows were made with.
            QHash<int, QStringList> shared { { Dvr, names.servers.values() },
                { Severity, names.severities.values() } };
            if (m_alarmManager) {
                shared.insert(Alarm, names.alarms.values());
                shared.insert(Status, names.statuses.values());
            }
            resizeColumnsToTexts(rows, shared);
        });
    refreshArchiveEvents(response.events);
}

void QDvrAlarmsBrowser::resizeColumnsToTexts(
    const QList<QTreeWidgetItem*>& rows, const QHash<int, QStringList>& shared)
{
    // What resizeColumnToContents gives for rows of plain text, 10 px wider, measured on the texts
    // alone: the view's own measure asks the style for every row's size and took 90 % of a full
    // answer's time.
    if (!m_widths)
        m_widths.reset(new TextWidths);
    m_widths->useFont(results()->font());
    const int margin
        = 2 * (results()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, results()) + 1);
    const QLocale locale;
    for (int c = 0; c < ColumnCount; ++c) {
        if (results()->isColumnHidden(c))
            continue;
        QAbstractItemDelegate* delegate = results()->itemDelegateForColumn(c);
        auto* times = dynamic_cast<CachedTimestampDelegate*>(delegate);
        auto* styled = qobject_cast<QStyledItemDelegate*>(delegate);
        const int header = m_widths->headerWidth(results()->header(), c);
        // Texts no wider than the header's own need no measure.
        m_widths->beginColumn(header - margin);
        const auto names = styled ? shared.constEnd() : shared.constFind(c);
        if (names != shared.constEnd()) {
            for (const QString& text : *names)
                m_widths->add(text);
        } else {
            for (const QTreeWidgetItem* item : rows) {
                const auto* row = static_cast<const AlarmRow*>(item);
                if (const QString* plain = styled ? nullptr : row->textCell(c)) {
                    m_widths->add(*plain);
                    continue;
                }
                const QVariant value = row->cell(c);
                m_widths->add(times ? times->uncachedText(value, locale)
                        : styled    ? styled->displayText(value, locale)
                                    : value.toString());
            }
        }
        const int width = qMax(header, m_widths->endColumn() + margin);
        results()->setColumnWidth(c, width + 10);
    }
}

QColor QDvrAlarmsBrowser::textColour() const { return palette().brush(foregroundRole()).color(); }

void QDvrAlarmsBrowser::addPlaceholder(QTreeWidgetItem* item) const
{
    new PlaceholderRow(item, tr("Loading data..."));
}

void QDvrAlarmsBrowser::refreshArchiveEvents(const QList<QDvrEvent>& events)
{
    ArchivePlayerInterface* player = archivePlayer();
    if (!player)
        return;
    player->removeEvents(this);
    // The marks name the recorded channels of the player they go to: with the context's raw number
    // (-1 when it has none) they would match no row of that player's time bar.
    const int archive = m_context.validArchNumber(app());
    QList<ArchivePlayerEvent> marks;
    marks.reserve(events.size());
    for (const QDvrEvent& event : events) {
        ArchivePlayerEvent mark;
        mark.owner = this;
        mark.startTime = event.time1;
        // An alarm not confirmed yet has no end (0): the bar draws only marks that end after they
        // begin, so it is marked at its moment.
        mark.endTime = qMax(event.time1, event.time2);
        mark.color = event.severity == 2 ? QColor(Qt::yellow)
            : event.severity == 3        ? QColor(Qt::red)
                                         : QColor(Qt::gray);
        mark.color.setAlpha(96);
        mark.text = event.message;
        if (event.sourceType == QLatin1String("video")) {
            QChannelInfo channel(event.dvrId, QStringLiteral("video"), event.source, -1);
            channel.archive = true;
            channel.archiveIndex = archive;
            mark.channel = channel.name();
        }
        marks << mark;
    }
    player->addEvents(marks);
}

void QDvrAlarmsBrowser::showModifiedAlarms(QTreeWidgetItem* item)
{
    if (!item || item->childCount() != 1 || item->child(0)->type() != PlaceholderItem)
        return;
    const QIfPtr<IfDvrAlarmModifiedBrowse> cmd = qCreateMessage<IfDvrAlarmModifiedBrowse>(app());
    if (!cmd)
        return;
    cmd->req().id = item->text(Id).toLongLong();
    if (!m_proxy)
        return;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, app()->log(), tr("Cannot retrieve requested data!")))
        return;
    delete item->child(0);
    RowNames names = makeRowNames(m_alarmManager, app(), textColour());
    // One by one at the end: a sorted view inserts a list at one place, in reverse.
    for (const QDvrEvent& event : cmd->res().events)
        item->addChild(new AlarmRow(event, names));
}

void QDvrAlarmsBrowser::showAlarmContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = results()->itemAt(pos);
    if (!item || !m_alarmManager)
        return;
    const int type = item->data(Id, Qt::UserRole).toInt();
    const int status = item->data(Status, Qt::UserRole).toInt();
    if (type == 101 || item->type() == PlaceholderItem)
        return;
    QMenu menu(this);
    QAction* edit = menu.addAction(tr("Edit alarm status..."));
    QAction* history = nullptr;
    if (status >= 3 && !item->isExpanded())
        history = menu.addAction(tr("Editon history..."));
    QAction* chosen = runMenu(&menu, results()->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == history)
        item->setExpanded(true);
    else if (chosen == edit)
        editStatus(item);
}

void QDvrAlarmsBrowser::editStatus(QTreeWidgetItem* item)
{
    if (!item || !m_alarmManager)
        return;
    QDvrAlarmStatusDialog dialog(
        m_alarmManager, item->text(Message), item->data(Status, Qt::UserRole).toInt(), this);
    dialog.setModal(true);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    const QString comment = dialog.comment();
    const int status = dialog.status();
    const qint64 id = item->text(Id).toLongLong();
    if (!m_alarmManager->handleAlarm(id, status, comment, this))
        return;
    item->setText(Message, comment);
    item->setToolTip(Message, Qt::convertFromPlainText(comment, Qt::WhiteSpaceNormal));
    item->setText(Status, m_alarmManager->statusName(status));
    item->setData(Status, Qt::UserRole, status);
    if (item->treeWidget())
        item->setExpanded(false);
    qDeleteAll(item->takeChildren());
    if (status >= 3)
        addPlaceholder(item);
    for (int c = 0; c < ColumnCount; ++c)
        item->setForeground(c, textColour());
}

void QDvrAlarmsBrowser::showSeverityContextMenu(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_severityList);
}

void QDvrAlarmsBrowser::requestActivated(int index)
{
    if (index >= m_requests.size())
        logAssertion(QStringLiteral("m_requests.size() > index"));
    if (index < 0 || index >= m_requests.size())
        return;
    const QDvrAlarmBrowseReq& req = m_requests.at(index);
    m_userEdit->setText(req.user);
    m_statusBox->setCurrentIndex(req.status + 1);
    for (int i = 0; i < m_severityList->count(); ++i)
        m_severityList->item(i)->setCheckState(req.severities.contains(i) ? Qt::Checked : Qt::Unchecked);
}

void QDvrAlarmsBrowser::archiveMapRangeChanged(qint64 begin, qint64 end) { showArchiveRange(begin, end); }

void QDvrAlarmsBrowser::storeCurrentSearch()
{
    // A stored search keeps no time range.
    QDvrAlarmBrowseReq req = currentRequest();
    req.begin = 0;
    req.end = 0;
    m_requests.append(req);
}
