#include "config/qposserialbufferview.h"

#include "app/qhuxfiledialog.h"
#include "config/qposbyteview.h"
#include "config/qposconfighooks.h"
#include "interfaces/apploginterface.h"
#include "qassert.h"
#include "qposamount.h"
#include "serial/qserialmessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

struct Shared
{
    QByteArray buffer;
    QString text;
    QString pattern;
};

Shared& shared()
{
    static Shared s;
    return s;
}

bool printableLatin1(uchar b) { return QChar(QLatin1Char(char(b))).isPrint(); }

// Which bytes show as themselves: asked of QChar once, not for each byte of a large sample.
struct PrintableTable
{
    bool shown[256];
    PrintableTable()
    {
        for (int b = 0; b < 256; ++b)
            shown[b] = printableLatin1(uchar(b));
    }
};

const PrintableTable& printableTable()
{
    static const PrintableTable table;
    return table;
}

QString amount(qint64 thousandths) { return QPosAmount::toText(thousandths, 3); }

} // namespace

// While a page's columns are fitted, the rows' size hints are asked once per distinct text: the
// rows hold text only (no icon, check box, font or alignment of their own), so equal texts give
// equal hints. The hints are kept over the pages of one answer, which repeat type names, terminal
// numbers, codes and receipt lines, and forgotten with a new answer or when the tree's font or style
// changes, the only other things a hint depends on. Widths are still fitted to each page's own rows;
// outside the fitting the hints are the style's own. The captions' hints, asked again for each page's
// fit, are kept too while a column's caption stays.
class QPosSerialBufferView::SizingDelegate : public QStyledItemDelegate
{
public:
    // An answer of many distinct texts keeps at most this many hints.
    static constexpr int MaxKept = 20000;

    explicit SizingDelegate(QTreeWidget* tree)
        : QStyledItemDelegate(tree)
    {
        tree->installEventFilter(this);
        m_header = tree->header();
        m_header->installEventFilter(this);
    }

    void begin()
    {
        if (m_sizes.size() > MaxKept)
            m_sizes.clear();
        m_fitting = true;
    }
    void end() { m_fitting = false; }
    void forget()
    {
        m_sizes.clear();
        m_captions.clear();
    }
    // A column's caption hint, kept while its caption stays.
    int captionHint(QHeaderView* header, int column)
    {
        const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
        auto found = m_captions.constFind(column);
        if (found == m_captions.constEnd() || found->first != caption)
            found = m_captions.insert(column, qMakePair(caption, header->sectionSizeHint(column)));
        return found->second;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_fitting)
            return QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        auto found = m_sizes.constFind(text);
        if (found == m_sizes.constEnd())
            found = m_sizes.insert(text, QStyledItemDelegate::sizeHint(option, index));
        return *found;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The tree and its header are no editors: their keys are not the editor filter's. (They are
        // compared as objects: the filter also sees them while they are destroyed.)
        if (watched != parent() && watched != m_header)
            return QStyledItemDelegate::eventFilter(watched, event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            forget();
        return false;
    }

private:
    bool m_fitting = false;
    mutable QHash<QString, QSize> m_sizes;
    QHash<int, QPair<QString, int>> m_captions;
    QObject* m_header = nullptr;
};

QPosSerialBufferView::QPosSerialBufferView(QWidget* parent)
    : QWidget(parent)
{
    buildForm();
}

QPosSerialBufferView::~QPosSerialBufferView()
{
    if (m_proxy)
        m_proxy->release();
}

QByteArray QPosSerialBufferView::sharedBuffer() { return shared().buffer; }
QString QPosSerialBufferView::sharedPattern() { return shared().pattern; }
void QPosSerialBufferView::resetShared() { shared() = Shared(); }

void QPosSerialBufferView::buildForm()
{
    setObjectName(QStringLiteral("QPosSerialBufferView"));
    resize(1478, 754);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("Testing"), this);
    heading->setObjectName(QStringLiteral("configLabel_5"));
    heading->setMargin(5);
    layout->addWidget(heading);

    auto* top = new QHBoxLayout;
    auto* importFile = new QPushButton(tr("Import data from file..."), this);
    importFile->setObjectName(QStringLiteral("importData"));
    auto* importSerial = new QPushButton(tr("Import serial data ..."), this);
    importSerial->setObjectName(QStringLiteral("pushButton"));
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setText(tr("Back"));
    m_back->setIcon(QIcon(QStringLiteral(":/icons/back.png")));
    m_pageLabel = new QLabel(QStringLiteral("0/0"), this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_next->setText(tr("Next"));
    m_next->setIcon(QIcon(QStringLiteral(":/icons/forward.png")));
    top->addWidget(importFile);
    top->addWidget(importSerial);
    top->addStretch(1);
    top->addWidget(m_back);
    top->addWidget(m_pageLabel);
    top->addWidget(m_next);
    layout->addLayout(top);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    m_tree = new QTreeWidget(splitter);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setIndentation(0);
    m_tree->setHeaderLabels({ tr("Type"), tr("OSD"), tr("POS"), tr("Time"), tr("Transaction"), tr("Name"),
        tr("Code"), tr("Quantity"), tr("Unit price"), tr("Total price"), tr("Card"), tr("Tax"), tr("Discount"),
        tr("To pay"), tr("Payment"), tr("Payment type"), tr("Change"), tr("Cashier"), tr("Value1"), tr("Value2"),
        tr("Value3"), tr("Value4"), tr("Data1"), tr("Data2"), tr("Data3"), tr("Data4") });
    m_tree->setUniformRowHeights(true);
    m_sizing = new SizingDelegate(m_tree);
    m_tree->setItemDelegate(m_sizing);
    // Our own view rather than a plain-text one, which laid out the whole sample when it was set
    // and each clicked event's lines to select them.
    m_text = new QPosByteView(splitter);
    m_text->setObjectName(QStringLiteral("plainTextEdit"));
    // Bytes shown one character each: where that family is missing, the stand-in is fixed-pitch
    // too, so that the bytes keep their columns, and no ligature or kerning joins two bytes (which
    // also spares shaping each line, the bulk of laying out a large sample).
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setStyleStrategy(QFont::PreferNoShaping);
    m_text->setFont(font);
    layout->addWidget(splitter, 1);
    // One line of the same view instead of a line edit, which laid out each description it was given.
    m_info = new QPosByteView(this);
    m_info->setObjectName(QStringLiteral("infoLabel"));
    m_info->setOneLine(true);
    // The description is a column of bytes as well, read beside the view.
    m_info->setFont(font);
    layout->addWidget(m_info);

    auto* bottom = new QHBoxLayout;
    auto* label = new QLabel(tr("Test pattern :"), this);
    label->setObjectName(QStringLiteral("label"));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("pattern"));
    auto* find = new QPushButton(tr("Find pattern"), this);
    find->setObjectName(QStringLiteral("findPattern"));
    auto* trim = new QPushButton(tr("Trim buffer"), this);
    trim->setObjectName(QStringLiteral("pushButton_2"));
    bottom->addWidget(label);
    bottom->addWidget(m_pattern, 1);
    bottom->addWidget(find);
    bottom->addWidget(trim);
    layout->addLayout(bottom);

    setTabOrder(importFile, importSerial);
    setTabOrder(importSerial, m_tree);
    setTabOrder(m_tree, m_text);
    setTabOrder(m_text, m_info);
    setTabOrder(m_info, m_pattern);
    setTabOrder(m_pattern, find);
    setTabOrder(find, trim);

    connect(importFile, &QPushButton::clicked, this, &QPosSerialBufferView::importDataFromFile);
    connect(importSerial, &QPushButton::clicked, this, &QPosSerialBufferView::importDataFromSerial);
    connect(m_back, &QToolButton::clicked, this, &QPosSerialBufferView::previousEvents);
    connect(m_next, &QToolButton::clicked, this, &QPosSerialBufferView::nextEvents);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { itemClicked(item); });
    connect(m_text, &QPosByteView::selectionChanged, this, &QPosSerialBufferView::selectionChanged);
    connect(m_pattern, &QLineEdit::textChanged, this, &QPosSerialBufferView::patternChanged);
    connect(find, &QPushButton::clicked, this, &QPosSerialBufferView::findPattern);
    connect(trim, &QPushButton::clicked, this, &QPosSerialBufferView::trimBuffer);
    m_back->setVisible(false);
    m_pageLabel->setVisible(false);
    m_next->setVisible(false);
}

AppLogInterface* QPosSerialBufferView::log() const { return m_app ? m_app->log() : nullptr; }

void QPosSerialBufferView::setContext(HuxInterface* app, IfObjectProxy* proxy)
{
    m_app = app;
    if (proxy == m_proxy)
        return;
    if (proxy)
        proxy->addRef();
    if (m_proxy)
        m_proxy->release();
    m_proxy = proxy;
}

void QPosSerialBufferView::loadConfiguration()
{
    if (!m_proxy)
        return;
    QIfPtr<IfPosGetConfig> cmd = qCreateMessage<IfPosGetConfig>(m_app);
    if (!cmd || !runPosCmd(m_proxy, cmd, this, log(), tr("Unable to get POS protocol list!")))
        return;
    m_eventNames = cmd->res().eventNames;
    m_eventTypes = cmd->res().events.eventTypes;
    m_columns = cmd->res().columns;
}

void QPosSerialBufferView::setProtocol(const QString& document)
{
    m_document = document;
    loadConfiguration();
    for (int i = 0; i < 4; ++i) {
        m_tree->headerItem()->setText(18 + i, m_columns.valueNames[i]);
        m_tree->headerItem()->setText(22 + i, m_columns.dataNames[i]);
    }
    m_pattern->setText(shared().pattern);
    if (!shared().buffer.isEmpty())
        setBuffer(shared().buffer);
}

QString QPosSerialBufferView::printable(const QByteArray& bytes)
{
    const PrintableTable& table = printableTable();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const uchar b = uchar(c);
        *out++ = b == 10 || table.shown[b] ? QChar(QLatin1Char(c)) : QChar(QLatin1Char('.'));
    }
    return text;
}

void QPosSerialBufferView::setBuffer(const QByteArray& bytes)
{
    m_tree->clear();
    m_sizing->forget();
    m_page = 0;
    m_lastPage = 0;
    // A selection the new text drops is described (as empty), as one the user drops.
    const bool selected = m_text->hasSelection();
    m_text->setText(printable(bytes));
    if (selected)
        selectionChanged();
    shared().buffer = bytes;
    if (m_proxy && !m_document.isEmpty() && !bytes.isEmpty()) {
        QIfPtr<IfPosParseBuffer> cmd = qCreateMessage<IfPosParseBuffer>(m_app);
        if (cmd) {
            cmd->req().document = m_document;
            cmd->req().buffer = bytes;
            const bool ok = runPosCmd(m_proxy, cmd, this, log(), tr("Error when parsing buffer!"));
            if (ok || cmd->state() == IfCmdBase::Cancelled) {
                const QPosParseBufferResponse& res = cmd->res();
                m_eventTypes = res.config.eventTypes;
                setColumnVisibility();
                shared().text = res.text;
                m_events = res.events;
                m_lastPage = m_events.size() / PageSize;
                showPage();
                if (!res.errors.isEmpty())
                    QPosConfigHooks::message(QMessageBox::Warning, this, tr("Error"), res.errors);
            }
        }
    }
    const bool paged = m_lastPage > 0;
    m_back->setVisible(paged);
    m_pageLabel->setVisible(paged);
    m_next->setVisible(paged);
}

void QPosSerialBufferView::setColumnVisibility()
{
    bool shown[26] = { true, true, true, true };
    for (const QPosEventTypeInfo& t : m_eventTypes) {
        const bool flags[22] = { t.isTransaction, t.isName, t.isCode, t.isQuantity, t.isUnitPrice, t.isTotalPrice,
            t.isCardNo, t.isTax, t.isDiscount, t.isToPay, t.isPayment, t.isPaymentType, t.isChange, t.isCashier,
            t.isValue[0], t.isValue[1], t.isValue[2], t.isValue[3], t.isData[0], t.isData[1], t.isData[2],
            t.isData[3] };
        for (int i = 0; i < 22; ++i)
            shown[4 + i] = shown[4 + i] || flags[i];
    }
    for (int c = 0; c < 26; ++c)
        m_tree->setColumnHidden(c, !shown[c]);
}

quint32 QPosSerialBufferView::fillRow(QTreeWidgetItem* row, int index, quint32 filled) const
{
    // Read without detaching the list the answer shares.
    const QPosParsedEvent& parsed = m_events.at(index);
    const QPosEventInfo& e = parsed.event;
    QString texts[26];
    const bool named = e.type >= 0 && e.type < m_eventNames.size();
    texts[0] = named ? m_eventNames[e.type] : tr("UNRECOGNIZED POS EVENT!");
    texts[1] = e.textOSD;
    texts[2] = QString::number(qint64(e.posId) + 1);
    if (e.time > 0)
        texts[3] = QLocale().toString(QDateTime::fromMSecsSinceEpoch(e.time), QLocale::ShortFormat);
    texts[6] = e.code;
    if (e.cashier > 0)
        texts[17] = QString::number(e.cashier);
    if (e.type >= 0 && e.type < m_eventTypes.size()) {
        const QPosEventTypeInfo& t = m_eventTypes[e.type];
        if (t.isTransaction)
            texts[4] = QString::number(e.transactionId);
        if (t.isName)
            texts[5] = e.name;
        if (t.isQuantity)
            texts[7] = amount(e.quantity);
        if (t.isUnitPrice)
            texts[8] = amount(e.unitPrice);
        if (t.isTotalPrice)
            texts[9] = amount(e.totalPrice);
        if (t.isCardNo)
            texts[10] = e.cardNo;
        if (t.isTax)
            texts[11] = amount(e.tax);
        if (t.isDiscount)
            texts[12] = amount(e.discount);
        if (t.isToPay)
            texts[13] = amount(e.toPay);
        if (t.isPayment)
            texts[14] = amount(e.payment);
        if (t.isPaymentType)
            texts[15] = e.paymentType;
        if (t.isChange)
            texts[16] = amount(e.change);
        for (int v = 0; v < 4; ++v) {
            if (t.isValue[v])
                texts[18 + v] = amount(e.value[v]);
            if (t.isData[v])
                texts[22 + v] = e.data[v];
        }
    }
    // Cells are set where this event has a text and emptied where the row's event before had one.
    quint32 now = 0;
    for (int c = 0; c < 26; ++c) {
        const quint32 bit = 1u << c;
        if (!texts[c].isEmpty())
            now |= bit;
        if ((now | filled) & bit)
            row->setText(c, texts[c]);
    }
    // Offsets come from the peer: only those inside the sample select anything.
    const qint64 size = shared().buffer.size();
    const bool inside = parsed.pos >= 0 && parsed.size >= 0 && qint64(parsed.pos) + parsed.size <= size;
    if (!inside)
        qWarning("POS test: event %d lies outside the sample (pos %d, size %d, %lld bytes)", index, parsed.pos,
            parsed.size, size);
    row->setData(0, PosRole, inside ? parsed.pos : -1);
    row->setData(0, SizeRole, inside ? parsed.size : -1);
    return now;
}

void QPosSerialBufferView::showPage()
{
    const int from = m_page * PageSize;
    const int to = qMin(m_events.size(), from + PageSize);
    // The rows of the page shown before are refilled instead of made anew: emptying the tree and
    // filling it again made, inserted and deleted 100 items a page, and was most of paging. While
    // they are refilled the tree's model is quiet (each cell would tell the view of its change);
    // the view is told once afterwards. A new answer still starts from an empty tree (setBuffer).
    while (m_tree->topLevelItemCount() > to - from)
        delete m_tree->takeTopLevelItem(m_tree->topLevelItemCount() - 1);
    const int reused = m_tree->topLevelItemCount();
    m_filled.resize(to - from);
    if (reused > 0) {
        {
            const QSignalBlocker quiet(m_tree->model());
            for (int r = 0; r < reused; ++r)
                m_filled[r] = fillRow(m_tree->topLevelItem(r), from + r, m_filled[r]);
        }
        // As for a tree emptied and filled again: nothing selected, the first row at the top.
        m_tree->selectionModel()->clear();
        m_tree->scrollToTop();
        m_tree->viewport()->update();
    }
    QList<QTreeWidgetItem*> rows;
    for (int i = from + reused; i < to; ++i) {
        auto* row = new QTreeWidgetItem;
        m_filled[i - from] = fillRow(row, i, 0);
        rows << row;
    }
    m_tree->addTopLevelItems(rows);
    m_sizing->begin();
    QHeaderView* header = m_tree->header();
    for (int c = 0; c < 26; ++c) {
        if (m_tree->isColumnHidden(c))
            continue;
        // What resizeColumnToContents does, with the caption's hint kept as the rows' are.
        const int contents = static_cast<const QAbstractItemView*>(m_tree)->sizeHintForColumn(c);
        const int caption = header->isHidden() ? 0 : m_sizing->captionHint(header, c);
        header->resizeSection(c, qMax(contents, caption));
    }
    m_sizing->end();
    m_pageLabel->setText(QStringLiteral("%1/%2").arg(m_page + 1).arg(m_lastPage + 1));
    m_back->setEnabled(m_page != 0);
    m_next->setEnabled(m_page != m_lastPage);
}

void QPosSerialBufferView::nextEvents()
{
    if (m_page >= m_lastPage)
        return;
    ++m_page;
    showPage();
}

void QPosSerialBufferView::previousEvents()
{
    if (m_page <= 0)
        return;
    --m_page;
    showPage();
}

void QPosSerialBufferView::itemClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int pos = item->data(0, PosRole).toInt();
    const int size = item->data(0, SizeRole).toInt();
    if (pos < 0 || size < 0)
        return;
    m_text->setSelection(pos, pos + size);
    selectionChanged();
}

QString QPosSerialBufferView::describe(const QByteArray& bytes, int from, int to)
{
    static const char digits[] = "0123456789abcdef";
    const PrintableTable& table = printableTable();
    const int first = qMax(0, from);
    const int last = qMin(to, bytes.size());
    // A byte takes 8 to 10 characters, so the limit is passed within MaxDescription / 8 + 1 bytes:
    // the text is written in place into room for that many and cut to what was written.
    const int most = qBound(0, last - first, MaxDescription / 8 + 1);
    QString text(most * 10 + 5, Qt::Uninitialized);
    QChar* const begin = text.data();
    QChar* out = begin;
    const auto put = [&out](char c) { *out++ = QLatin1Char(c); };
    for (int i = first; i < last; ++i) {
        const uchar b = uchar(bytes[i]);
        put('0');
        put('x');
        put(digits[b >> 4]);
        put(digits[b & 15]);
        put(' ');
        if (table.shown[b]) {
            put(' ');
            put(char(b));
        } else if (b == 13 || b == 10 || b == 9) {
            put('\\');
            put(b == 13 ? 'r' : b == 10 ? 'n' : 't');
        }
        put(' ');
        put('|');
        put(' ');
        if (out - begin > MaxDescription) {
            for (char c : { ' ', '.', '.', '.', ' ' })
                put(c);
            break;
        }
    }
    text.resize(int(out - begin));
    return text;
}

void QPosSerialBufferView::selectionChanged()
{
    m_info->setText(m_text->hasSelection()
            ? describe(shared().buffer, m_text->selectionStart(), m_text->selectionEnd())
            : QString());
}

void QPosSerialBufferView::findPattern()
{
    const QRegularExpression expression(shared().pattern);
    if (!expression.isValid()) {
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("Error"), expression.errorString());
        return;
    }
    const int start = m_text->hasSelection() ? m_text->selectionEnd() : 0;
    QString subject = shared().text;
    if (subject.isEmpty()) {
        const QByteArray& buffer = shared().buffer;
        const int zero = buffer.indexOf('\0');
        subject = QString::fromUtf8(zero < 0 ? buffer : buffer.left(zero));
    }
    const QRegularExpressionMatch match = expression.match(subject, start);
    if (match.hasMatch())
        m_text->setSelection(match.capturedStart(), match.capturedEnd());
    else
        m_text->setSelection(m_text->position(), m_text->position());
    selectionChanged();
    if (match.hasMatch() && !match.captured(0).isEmpty())
        m_info->setText(tr("Value found: `%1` | ").arg(match.captured(0)) + m_info->text());
}

void QPosSerialBufferView::patternChanged(const QString& text) { shared().pattern = text; }

void QPosSerialBufferView::trimBuffer()
{
    if (!m_text->hasSelection()) {
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("Error"), tr("No data selected!"));
        return;
    }
    const int from = m_text->selectionStart();
    setBuffer(shared().buffer.mid(from, m_text->selectionEnd() - from + 1));
}

void QPosSerialBufferView::importDataFromFile()
{
    const QString name = QHuxFileDialog::getOpenFileName(this, tr("Choose file with sample POS data"), QString(),
        tr("Data files (*.dat);;Text files (*.txt);;Any file (*.*)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    // The sample is sent whole to the server: a huge file is refused before it is read.
    if (QFileInfo(name).size() > MaxSampleFile || !file.open(QIODevice::ReadOnly)) {
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("Error"), tr("Can't open the selected file!"));
        return;
    }
    setBuffer(file.read(MaxSampleFile + 1).left(int(MaxSampleFile)));
}

void QPosSerialBufferView::importDataFromSerial()
{
    if (!m_proxy)
        return;
    QIfPtr<IfSerialGetCaptureBuffer> cmd = qCreateMessage<IfSerialGetCaptureBuffer>(m_app);
    if (!cmd || !runPosCmd(m_proxy, cmd, this, log(), tr("Unable to get capture buffer!")))
        return;
    if (cmd->res().port < 0)
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("Warning"),
            tr("Serial data capturing is off. Go to serial port configuration to set capturing."));
    else if (!cmd->res().data.isEmpty())
        setBuffer(cmd->res().data);
    else
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("Error"), tr("Serial buffer is empty!"));
}

void QPosSerialBufferView::help()
{
    QHuxFileDialog::openUrl(
        QUrl(QStringLiteral("file:///%1").arg(QCoreApplication::applicationDirPath() + QStringLiteral("/pos/posregexp.htm"))));
}
