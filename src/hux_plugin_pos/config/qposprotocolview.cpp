#include "config/qposprotocolview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"

#include "app/qhuxfiledialog.h"
#include "config/qposcolumnsdialog.h"
#include "config/qposconfighooks.h"
#include "files/qwholefile.h"
#include "config/qposserialbufferview.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "qhuxutils.h"

#include <QtCore/QFile>
#include <QtCore/QTextCodec>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

struct RowSpec
{
    const char* key;
    const char* label;
    const char* caption;
    const char* tag;
    const char* editor;
    const char* format;
};

const RowSpec rowSpecs[] = {
    { "eventPattern", "label_3", QT_TRANSLATE_NOOP("QPosProtocolView", "Event pattern"), "", "eventPatternEdit", "" },
    { "transaction", "nameLabel_2", QT_TRANSLATE_NOOP("QPosProtocolView", "Transaction"), "%name", "transactionEdit", "" },
    { "name", "nameLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Name"), "%name", "nameEdit", "" },
    { "code", "label_4", QT_TRANSLATE_NOOP("QPosProtocolView", "Code"), "%code", "codeEdit", "" },
    { "quantity", "quantityLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Quantity"), "%quantity", "quantityEdit",
        "quantityFormat" },
    { "unitPrice", "label_5", QT_TRANSLATE_NOOP("QPosProtocolView", "Unit price"), "", "unitPriceEdit",
        "unitPriceFormat" },
    { "totalPrice", "totalPriceLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Total price"), "%totalPrice",
        "totalPriceEdit", "totalPriceFormat" },
    { "toPay", "toPayLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "To pay"), "%toPay", "toPayEdit", "toPayFormat" },
    { "discount", "discountLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Discount"), "%discount", "discountEdit",
        "discountFormat" },
    { "paymentType", "paymentTypeLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Payment type"), "%paymentType",
        "paymentTypeEdit", "" },
    { "payment", "paymentLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Payment"), "%payment", "paymentEdit",
        "paymentFormat" },
    { "change", "changeLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Change"), "%change", "changeEdit",
        "changeFormat" },
    { "tax", "taxLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Tax"), "%tax", "taxEdit", "taxFormat" },
    { "cardNo", "cardNumberLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Card number"), "%cardNo",
        "cardNumberEdit", "" },
    { "cashier", "cashierLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "Cashier"), "%cashier", "cashierEdit", "" },
    { "value1", "value1Label", "value1", "%value1", "value1Edit", "value1Format" },
    { "value2", "value2Label", "value2", "%value2", "value2Edit", "value2Format" },
    { "value3", "value3Label", "value3", "%value3", "value3Edit", "value3Format" },
    { "value4", "value4Label", "value4", "%value4", "value4Edit", "value4Format" },
    { "data1", "data1Label", "data1", "%data1", "data1Edit", "" },
    { "data2", "data2Label", "data2", "%data2", "data2Edit", "" },
    { "data3", "data3Label", "data3", "%data3", "data3Edit", "" },
    { "data4", "data4Label", QT_TRANSLATE_NOOP("QPosProtocolView", "Licence plate"), "%data4", "lprCheckBox", "" },
    { "textOSD", "osdTextLabel", QT_TRANSLATE_NOOP("QPosProtocolView", "OSD text "), "", "osdTextLineEdit", "" },
};

QString formatTooltip()
{
    return QPosProtocolView::tr("<html><head/><body><p><b>Number format:</b></p>"
                                "<p>FP - floating point (12.30)</p><p>x 10 - integer times 10 (123)</p>"
                                "<p>x 100 - integer times 100 (1230)</p><p>x 1000 - integer times 1000 (12300)</p>"
                                "</body></html>");
}

} // namespace

QPosProtocolView::QPosProtocolView(HuxInterface* app, IfObjectProxy* proxy, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_proxy(proxy)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    if (m_proxy)
        m_proxy->addRef();
    m_io = app && app->core() ? app->core()->ioManager() : nullptr;
    buildForm();
    m_test->setContext(app, proxy);
    QStringList codecs;
    for (const QByteArray& name : QTextCodec::availableCodecs())
        codecs << QString::fromLatin1(name);
    std::sort(codecs.begin(), codecs.end(), [](const QString& a, const QString& b) { return a.toLatin1() < b.toLatin1(); });
    codecs.removeDuplicates();
    m_codePage->addItems(codecs);
    m_codePage->setCurrentIndex(-1);
    connectLists();
    connectHandlers();
    // Opened before the device's object is connected, the lists come once it connects.
    if (m_proxy)
        m_callback->connectEmpty(m_proxy->connectionNotify(), this, &QPosProtocolView::connectLists);
    for (const Row& row : m_rows)
        if (row.format)
            row.format->setToolTip(formatTooltip());
}

QPosProtocolView::~QPosProtocolView()
{
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

void QPosProtocolView::buildForm()
{
    setObjectName(QStringLiteral("QPosProtocolView"));
    setWindowTitle(tr("POS Protocols"));
    resize(1024, 720);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("POS protocol"), this);
    heading->setMargin(5);
    layout->addWidget(heading);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Current protocol:"), this));
    m_protocols = new QComboBox(this);
    m_protocols->setObjectName(QStringLiteral("protocolComboBox"));
    m_protocols->setMinimumWidth(100);
    top->addWidget(m_protocols);
    auto* add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add protocol"), this);
    add->setObjectName(QStringLiteral("addProtocolButton"));
    m_removeButton = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove protocol"), this);
    m_removeButton->setObjectName(QStringLiteral("removeProtocolButton"));
    auto* types = new QPushButton(tr("Edit event types..."), this);
    types->setObjectName(QStringLiteral("eventTypesButton"));
    auto* columns = new QPushButton(tr("Edit custom columns..."), this);
    columns->setObjectName(QStringLiteral("columnsButton"));
    top->addWidget(add);
    top->addWidget(m_removeButton);
    top->addStretch(1);
    top->addWidget(types);
    top->addWidget(columns);
    layout->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto* config = new QWidget(splitter);
    config->setObjectName(QStringLiteral("configurationWidget"));
    config->setMinimumWidth(350);
    auto* configLayout = new QVBoxLayout(config);
    auto* general = new QLabel(tr("General configuration"), config);
    general->setMargin(4);
    configLayout->addWidget(general);
    auto* form = new QFormLayout;
    m_lineBreak = new QLineEdit(config);
    m_lineBreak->setObjectName(QStringLiteral("lineBreakEdit"));
    form->addRow(tr("Type pattern"), m_lineBreak);
    m_codePage = new QComboBox(config);
    m_codePage->setObjectName(QStringLiteral("codePageComboBox"));
    form->addRow(tr("Code page"), m_codePage);
    m_decimal = new QComboBox(config);
    m_decimal->setObjectName(QStringLiteral("decimalSeparatorComboBox"));
    m_decimal->addItems({ tr("not used"), tr(". ( decimal point )"), tr(", ( decimal comma )") });
    form->addRow(tr("Decimal separator :"), m_decimal);
    m_dontRecord = new QCheckBox(config);
    m_dontRecord->setObjectName(QStringLiteral("dontRecordInDatabaseCheckBox"));
    form->addRow(tr("Don't record in database"), m_dontRecord);
    configLayout->addLayout(form);
    auto* events = new QLabel(tr("POS events"), config);
    events->setMargin(4);
    configLayout->addWidget(events);
    m_types = new QComboBox(config);
    m_types->setObjectName(QStringLiteral("typesWidget"));
    configLayout->addWidget(m_types);
    auto* scroll = new QScrollArea(config);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    int gridRow = 0;
    for (const RowSpec& spec : rowSpecs) {
        Row row;
        row.key = QLatin1String(spec.key);
        row.label = new QLabel(tr(spec.caption), grid);
        row.label->setObjectName(QLatin1String(spec.label));
        if (*spec.tag)
            row.label->setToolTip(QLatin1String(spec.tag));
        if (row.key == QLatin1String("data4")) {
            row.editor = new QCheckBox(grid);
        } else if (row.key == QLatin1String("textOSD")) {
            auto* edit = new QLineEdit(grid);
            edit->setToolTip(tr("<html><head/><body><p>Use tags to insert column values in OSD. Tooltip over column "
                                "name shows related tag or use %rawData to show all data.</p></body></html>"));
            row.editor = edit;
            gridRow = 25;
        } else {
            auto* edit = new QPlainTextEdit(grid);
            edit->setMaximumHeight(row.key == QLatin1String("quantity") || row.key == QLatin1String("data1") ? 70 : 60);
            row.editor = edit;
        }
        row.editor->setObjectName(QLatin1String(spec.editor));
        gridLayout->addWidget(row.label, gridRow, 0);
        gridLayout->addWidget(row.editor, gridRow, 1);
        if (*spec.format) {
            row.format = new QComboBox(grid);
            row.format->setObjectName(QLatin1String(spec.format));
            row.format->addItems({ tr("FP"), tr("x 10"), tr("x 100"), tr("x 1000") });
            gridLayout->addWidget(row.format, gridRow, 2);
        }
        m_rows << row;
        ++gridRow;
    }
    gridLayout->setRowStretch(gridRow, 1);
    scroll->setWidget(grid);
    configLayout->addWidget(scroll, 1);
    m_test = new QPosSerialBufferView(splitter);
    m_test->setObjectName(QStringLiteral("testWidget"));
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* test = new QPushButton(QIcon(QStringLiteral(":/icons/config.png")), tr("Test ..."), this);
    test->setObjectName(QStringLiteral("testProtocolButton"));
    m_saveButton = new QPushButton(QIcon(QStringLiteral(":/icons/save.png")), tr("Save changes"), this);
    m_saveButton->setObjectName(QStringLiteral("saveProtocolButton"));
    auto* exportButton = new QPushButton(QIcon(QStringLiteral(":/icons/html.png")), tr("Export to xml"), this);
    exportButton->setObjectName(QStringLiteral("xmlExportButton"));
    bottom->addWidget(test);
    bottom->addWidget(m_saveButton);
    bottom->addWidget(exportButton);
    layout->addLayout(bottom);

    connect(m_protocols, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { protocolChanged(m_protocols->itemText(index)); });
    connect(m_types, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QPosProtocolView::typeSelected);
    connect(add, &QPushButton::clicked, this, &QPosProtocolView::addProtocol);
    connect(m_removeButton, &QPushButton::clicked, this, &QPosProtocolView::delProtocol);
    connect(columns, &QPushButton::clicked, this, &QPosProtocolView::editColumns);
    connect(types, &QPushButton::clicked, this, &QPosProtocolView::editEventTypes);
    connect(test, &QPushButton::clicked, this, &QPosProtocolView::testProtocol);
    connect(exportButton, &QPushButton::clicked, this, &QPosProtocolView::exportToXml);
    connect(m_saveButton, &QPushButton::clicked, this, &QPosProtocolView::saveProtocol);
    connect(m_dontRecord, &QCheckBox::stateChanged, this, &QPosProtocolView::dontRecordInDatabaseCheckBoxChanged);
}

void QPosProtocolView::connectHandlers()
{
    connect(m_lineBreak, &QLineEdit::textEdited, this, &QPosProtocolView::lineBreakChanged);
    connect(m_codePage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QPosProtocolView::codePageChanged);
    for (const Row& row : m_rows) {
        const QString key = row.key;
        auto handler = [this, key] { fieldChanged(key); };
        if (auto* edit = qobject_cast<QPlainTextEdit*>(row.editor))
            connect(edit, &QPlainTextEdit::textChanged, this, handler);
        else if (auto* box = qobject_cast<QCheckBox*>(row.editor))
            connect(box, &QCheckBox::stateChanged, this, handler);
        else if (auto* line = qobject_cast<QLineEdit*>(row.editor))
            connect(line, &QLineEdit::textEdited, this, handler);
        if (row.format)
            connect(row.format, QOverload<int>::of(&QComboBox::currentIndexChanged), this, handler);
    }
    connect(m_decimal, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QPosProtocolView::decimalSeparatorChanged);
}

QWidget* QPosProtocolView::editor(const QString& key) const
{
    for (const Row& row : m_rows)
        if (row.key == key)
            return row.editor;
    return nullptr;
}

QComboBox* QPosProtocolView::formatCombo(const QString& key) const
{
    for (const Row& row : m_rows)
        if (row.key == key)
            return row.format;
    return nullptr;
}

QLabel* QPosProtocolView::captionLabel(const QString& key) const
{
    for (const Row& row : m_rows)
        if (row.key == key)
            return row.label;
    return nullptr;
}

void QPosProtocolView::connectLists()
{
    // Loaded once: a later connection must not drop the protocol being edited.
    if (m_listsLoaded || !m_proxy || !m_proxy->isConnected())
        return;
    m_listsLoaded = true;
    loadProtocolList();
    loadEventTypes();
    loadColumnNames();
}

void QPosProtocolView::loadProtocolList()
{
    m_protocols->clear();
    QIfPtr<IfPosGetProtocolList> cmd = qCreateMessage<IfPosGetProtocolList>(m_app);
    if (!cmd || !runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to get POS protocol list!")))
        return;
    for (const QPosProtocolInfo& info : cmd->res().protocols)
        m_protocols->addItem(info.name);
}

void QPosProtocolView::loadEventTypes()
{
    QIfPtr<IfPosGetEventTypes> cmd = qCreateMessage<IfPosGetEventTypes>(m_app);
    if (!cmd || !runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to event types!")))
        return;
    m_eventNames = cmd->res().eventNames;
    m_types->clear();
    m_types->addItems(m_eventNames);
    if (!m_eventNames.isEmpty())
        m_types->setCurrentIndex(0);
}

void QPosProtocolView::loadColumnNames()
{
    QIfPtr<IfPosGetColumnNames> cmd = qCreateMessage<IfPosGetColumnNames>(m_app);
    if (!cmd || !runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to get column names!")))
        return;
    m_columns = cmd->res().columns;
    applyColumnNames();
}

void QPosProtocolView::applyColumnNames()
{
    for (Row& row : m_rows) {
        QString caption;
        if (row.key.startsWith(QLatin1String("value")))
            caption = m_columns.valueNames[row.key.rightRef(1).toInt() - 1];
        else if (row.key.startsWith(QLatin1String("data")))
            caption = m_columns.dataNames[row.key.rightRef(1).toInt() - 1];
        else
            continue;
        row.label->setText(caption);
        const bool shown = !caption.isEmpty();
        row.label->setVisible(shown);
        row.editor->setVisible(shown);
        if (row.format)
            row.format->setVisible(shown);
    }
}

void QPosProtocolView::unsavedPrompt()
{
    if (!m_modified)
        return;
    if (QPosConfigHooks::message(QMessageBox::Question, this, tr("POS Protocols"),
            tr("Some changes you have recently made remains unsaved. Do you wish to save them?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (m_readOnly)
        exportToXml();
    else
        saveProtocol();
}

void QPosProtocolView::protocolChanged(const QString& name)
{
    unsavedPrompt();
    if (!m_proxy)
        return;
    m_doc.clear();
    m_readOnly = true;
    m_name.clear();
    m_modified = false;
    // An emptied list (the last protocol removed) names no protocol to ask for.
    QIfPtr<IfPosGetProtocol> cmd = name.isEmpty() ? QIfPtr<IfPosGetProtocol>() : qCreateMessage<IfPosGetProtocol>(m_app);
    if (cmd) {
        cmd->req().id = name;
        if (runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to get protocol configuration!"))) {
            const QString error = m_doc.load(cmd->res().document);
            m_readOnly = cmd->res().readOnly;
            m_name = name;
            m_modified = false;
            // A document the editor cannot take is shown empty and never written back unasked.
            if (!error.isEmpty())
                QPosConfigHooks::message(QMessageBox::Warning, this, tr("Error"), error);
        }
    }
    {
        const QSignalBlocker block(m_dontRecord);
        m_dontRecord->setChecked(m_doc.dontRecord());
    }
    typeSelected();
    m_saveButton->setVisible(!m_readOnly);
    m_removeButton->setVisible(!m_readOnly);
}

void QPosProtocolView::typeSelected()
{
    m_loaded = false;
    const bool modified = m_modified;
    m_codePage->setCurrentIndex(m_codePage->findText(m_doc.codePage(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_lineBreak->setText(m_doc.lineBreak());
    const int decimal = m_doc.decimalSeparator();
    m_decimal->setCurrentIndex(decimal >= 0 && decimal < m_decimal->count() ? decimal : -1);
    const int type = m_types->currentIndex();
    for (const Row& row : m_rows) {
        const QString text = type < 0 ? QString() : m_doc.field(type, row.key);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(row.editor))
            edit->setPlainText(text);
        else if (auto* box = qobject_cast<QCheckBox*>(row.editor))
            box->setChecked(!text.isEmpty());
        else if (auto* line = qobject_cast<QLineEdit*>(row.editor))
            line->setText(text);
        if (row.format)
            row.format->setCurrentIndex(
                QPosProtocolDocument::formatIndex(type < 0 ? 0 : m_doc.numberFormat(type, row.key)));
    }
    m_modified = modified;
    m_loaded = true;
}

QString QPosProtocolView::fieldText(const Row& row) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(row.editor))
        return edit->toPlainText();
    if (auto* box = qobject_cast<QCheckBox*>(row.editor))
        return box->isChecked() ? QStringLiteral("enabled") : QString();
    if (auto* line = qobject_cast<QLineEdit*>(row.editor))
        return line->text();
    return QString();
}

void QPosProtocolView::fieldChanged(const QString& key)
{
    if (!m_loaded)
        return;
    const int type = m_types->currentIndex();
    if (type < 0)
        return;
    for (const Row& row : m_rows) {
        if (row.key != key)
            continue;
        m_doc.setField(type, key, fieldText(row),
            row.format ? QPosProtocolDocument::formatValue(row.format->currentIndex()) : 1);
        m_modified = true;
        return;
    }
}

void QPosProtocolView::codePageChanged()
{
    m_doc.setCodePage(m_codePage->currentIndex() < 0 ? QString() : m_codePage->currentText());
    m_modified = true;
}

void QPosProtocolView::decimalSeparatorChanged()
{
    m_doc.setDecimalSeparator(m_decimal->currentIndex());
    m_modified = true;
}

void QPosProtocolView::lineBreakChanged()
{
    m_doc.setLineBreak(m_lineBreak->text());
    m_modified = true;
}

void QPosProtocolView::dontRecordInDatabaseCheckBoxChanged(int state)
{
    if (!Q_ASSERTL(!m_doc.dom().firstChildElement(QStringLiteral("posConfig")).isNull())) {
        m_modified = true;
        return;
    }
    m_doc.setDontRecord(state == Qt::Checked);
    m_modified = true;
}

void QPosProtocolView::addProtocol()
{
    unsavedPrompt();
    QString name;
    if (!QPosConfigHooks::askText(this, tr("Add Protocol"), tr("Protocol name:"), name))
        name.clear();
    if (m_protocols->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("POS Protocols"), tr("Protocol already exists !"));
        return;
    }
    if (name.isEmpty())
        return;
    m_doc.makeNew(m_dontRecord->isChecked());
    m_readOnly = false;
    m_name = name;
    m_modified = true;
    if (saveProtocol()) {
        m_protocols->addItem(name);
        m_protocols->setCurrentIndex(m_protocols->count() - 1);
    } else {
        m_modified = false;
        m_protocols->setCurrentIndex(0);
    }
}

bool QPosProtocolView::saveProtocol()
{
    if (!Q_ASSERTL(!m_readOnly))
        return false;
    if (!m_proxy)
        return false;
    QIfPtr<IfPosAddProtocol> cmd = qCreateMessage<IfPosAddProtocol>(m_app);
    if (!cmd)
        return false;
    cmd->req().name = m_name;
    cmd->req().document = m_doc.toText();
    if (!runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to save protocol: %1!").arg(m_name)))
        return false;
    m_modified = false;
    if (!cmd->res().errors.isEmpty())
        QPosConfigHooks::message(QMessageBox::Warning, this, tr("Error"), cmd->res().errors);
    return true;
}

void QPosProtocolView::delProtocol()
{
    if (m_readOnly)
        return;
    if (QPosConfigHooks::message(QMessageBox::Question, this, tr("POS Protocols"),
            tr("Are you sure you want to remove current protocol?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!m_proxy)
        return;
    QIfPtr<IfPosDelProtocol> cmd = qCreateMessage<IfPosDelProtocol>(m_app);
    if (!cmd)
        return;
    const QString name = m_name;
    cmd->req().id = name;
    if (!runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to remove protocol!")))
        return;
    m_modified = false;
    const int index = m_protocols->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_protocols->removeItem(index);
    m_protocols->setCurrentIndex(0);
}

void QPosProtocolView::editColumns()
{
    if (!m_proxy)
        return;
    QPosColumnsDialog dialog(m_columns, this);
    if (QPosConfigHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    QIfPtr<IfPosSetColumnNames> cmd = qCreateMessage<IfPosSetColumnNames>(m_app);
    if (!cmd)
        return;
    cmd->req().columns = dialog.columnNames();
    if (!runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to set column names!")))
        return;
    m_columns = dialog.columnNames();
    applyColumnNames();
}

void QPosProtocolView::editEventTypes()
{
    if (!m_proxy)
        return;
    QPosEventTypesConfigView dialog(m_eventNames, this);
    if (QPosConfigHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    QIfPtr<IfPosSetEventTypes> cmd = qCreateMessage<IfPosSetEventTypes>(m_app);
    if (!cmd)
        return;
    cmd->req().eventNames = dialog.names();
    if (!runPosCmd(m_proxy, cmd, this, nullptr, tr("Unable to set event type names!")))
        return;
    m_eventNames = dialog.names();
    loadEventTypes();
}

void QPosProtocolView::testProtocol() { m_test->setProtocol(m_doc.toText()); }

void QPosProtocolView::exportToXml()
{
    const QString name = QHuxFileDialog::getSaveFileName(this, tr("Export to xml"),
        QHuxUtils::exportFilePath(QStringLiteral("posProtocol"), QStringLiteral("xml")),
        tr("XML files (*.xml)"), nullptr, QFileDialog::Options(), 0);
    if (name.isEmpty())
        return;
    const QByteArray bytes = m_doc.toText().toUtf8();
    // A failed export says so, as the other exports of the GUI do, and keeps the old file.
    QString reason;
    if (!QWholeFile::save(name, bytes, &reason)) {
        QPosConfigHooks::message(QMessageBox::Warning, this, tr("Export"),
            tr("Unable to open file: %1!").arg(name) + QStringLiteral(": ") + reason);
        return;
    }
    QPosConfigHooks::message(QMessageBox::Information, this, tr("Export to xml"), tr("Export finished!"));
    if (m_readOnly)
        m_modified = false;
}

void QPosProtocolView::closeEvent(QCloseEvent* event)
{
    unsavedPrompt();
    QWidget::closeEvent(event);
}
