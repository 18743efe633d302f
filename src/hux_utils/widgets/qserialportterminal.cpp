#include "widgets/qserialportterminal.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"
#include "qserialpercent.h"
#include "files/qwholefile.h"

#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "dialogs/qcmddialog.h"
#include "callbacks/qcorecallbackqueued.h"
#include "serial/qserialmessages.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QFile>
#include <QtGui/QKeySequence>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <atomic>

namespace {

QString askSaveName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QModalPrompts::saveFileName(parent, caption, QString(), filter);
}

QSerialPortTerminal::SaveFileName g_askSaveName;
std::atomic<int> g_maxBytes { QSerialPortTerminal::DefaultMaxBytes };

} // namespace

QSerialPortTerminal::QSerialPortTerminal(HuxInterface* app, const QString& portName, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
{
    buildForm();
    m_readEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    connect(m_readEdit, &QWidget::customContextMenuRequested, this, &QSerialPortTerminal::showConntextMenu);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_portName = portName;
    m_callbacks.reset(new QCoreCallback(app ? app->guiThread() : nullptr));
    IfObjectManager* objects = app && app->core() ? app->core()->objects() : nullptr;
    if (!objects || !objects->object(m_portName, &m_proxy) || !m_proxy) {
        m_proxy = nullptr;
        m_writeButton->setEnabled(false);
        return;
    }
    m_callbacks->connect(m_proxy->messageNotify(), this, &QSerialPortTerminal::onMessage);
}

QSerialPortTerminal::~QSerialPortTerminal()
{
    m_callbacks->disconnectAll();
    m_callbacks.reset();
    if (m_proxy)
        m_proxy->release();
}

void QSerialPortTerminal::setSaveFileName(SaveFileName ask) { g_askSaveName = std::move(ask); }

void QSerialPortTerminal::setMaxBytes(int bytes) { g_maxBytes = bytes > 0 ? bytes : DefaultMaxBytes; }

void QSerialPortTerminal::buildForm()
{
    setObjectName(QStringLiteral("QSerialPortTerminal"));
    resize(831, 514);
    setWindowTitle(tr("Terminal"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto* readLabel = new QLabel(tr("Data read "), this);
    readLabel->setObjectName(QStringLiteral("configLabel_3"));
    readLabel->setMargin(5);
    layout->addWidget(readLabel);

    m_readEdit = new QPlainTextEdit(this);
    m_readEdit->setObjectName(QStringLiteral("readEdit"));
    QFont font(QStringLiteral("Lucida Console"));
    // Where that family is missing, fontconfig's stand-in is still a fixed-pitch one, so that bytes
    // stay in columns.
    font.setStyleHint(QFont::TypeWriter);
    m_readEdit->setFont(font);
    m_readEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_readEdit->setUndoRedoEnabled(false);
    m_readEdit->setReadOnly(true);
    layout->addWidget(m_readEdit);

    m_readCodes = new QLabel(this);
    m_readCodes->setObjectName(QStringLiteral("readCodes"));
    layout->addWidget(m_readCodes);

    auto* exportRow = new QHBoxLayout;
    exportRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    exportRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_exportButton = new QPushButton(tr("Export data to file ..."), this);
    m_exportButton->setObjectName(QStringLiteral("pushButton"));
    exportRow->addWidget(m_exportButton);
    layout->addLayout(exportRow);

    auto* writeLabel = new QLabel(tr("Write data *"), this);
    writeLabel->setObjectName(QStringLiteral("configLabel_4"));
    writeLabel->setMargin(5);
    layout->addWidget(writeLabel);

    m_writeEdit = new QLineEdit(this);
    m_writeEdit->setObjectName(QStringLiteral("writeEdit"));
    layout->addWidget(m_writeEdit);

    auto* hint = new QLabel(tr("* Use percent encoding to write special characters or raw data. For example %20 is "
                               "the character with code 0x20."),
        this);
    hint->setObjectName(QStringLiteral("label_2"));
    hint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(hint);

    auto* writeRow = new QHBoxLayout;
    writeRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    writeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_writeButton = new QPushButton(tr("Write data to port"), this);
    m_writeButton->setObjectName(QStringLiteral("writeButton"));
    writeRow->addWidget(m_writeButton);
    layout->addLayout(writeRow);

    // Return in the write line writes (its returnPressed); a dialog's auto-default button would take
    // the same key and export or write a second time.
    m_exportButton->setAutoDefault(false);
    m_writeButton->setAutoDefault(false);
    setTabOrder(m_readEdit, m_exportButton);
    setTabOrder(m_exportButton, m_writeEdit);
    setTabOrder(m_writeEdit, m_writeButton);
    connect(m_writeButton, &QPushButton::clicked, this, &QSerialPortTerminal::writeData);
    connect(m_writeEdit, &QLineEdit::returnPressed, this, &QSerialPortTerminal::writeData);
    connect(m_exportButton, &QPushButton::clicked, this, &QSerialPortTerminal::exportData);
    connect(m_readEdit, &QPlainTextEdit::selectionChanged, this, &QSerialPortTerminal::selectionChanged);
}

QString QSerialPortTerminal::displayText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const QChar c = QChar::fromLatin1(byte);
        if (byte == '\n')
            text += QLatin1Char('\n');
        else if (c.isPrint())
            text += c;
        else
            text += QLatin1Char('.');
    }
    return text;
}

void QSerialPortTerminal::onMessage(IfUnknownObject* message)
{
    IfSerialDataMsg* data = nullptr;
    if (!message || !message->queryInterface(IfSerialDataMsg::IID, reinterpret_cast<void**>(&data)) || !data)
        return;
    const QIfPtr<IfSerialDataMsg> held = QIfPtr<IfSerialDataMsg>::adopt(data);
    append(data->data().buffer);
}

void QSerialPortTerminal::append(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    QScrollBar* vertical = m_readEdit->verticalScrollBar();
    QScrollBar* horizontal = m_readEdit->horizontalScrollBar();
    const bool verticalAtEnd = vertical->value() == vertical->maximum();
    const bool horizontalAtEnd = horizontal->value() == horizontal->maximum();
    const int verticalValue = vertical->value();
    const int horizontalValue = horizontal->value();
    const QTextCursor remembered = m_readEdit->textCursor();
    int anchor = remembered.anchor();
    int position = remembered.position();

    // The text with its line breaks: a line feed ends a line (its break is its byte), a full line
    // is broken before the next byte (that break is no byte).
    QTextDocument* document = m_readEdit->document();
    int lineLength = document->lastBlock().length() - 1;
    qint64 next = m_receivedStart + m_received.size();
    const QString shown = displayText(bytes);
    QString text;
    text.reserve(shown.size() + shown.size() / PaneLineBytes + 1);
    for (const QChar c : shown) {
        if (c == QLatin1Char('\n')) {
            text += c;
            m_lineStarts.push_back(next + 1);
            lineLength = 0;
        } else {
            if (lineLength == PaneLineBytes) {
                text += QLatin1Char('\n');
                m_lineStarts.push_back(next);
                lineLength = 0;
            }
            text += c;
            ++lineLength;
        }
        ++next;
    }
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    m_received += bytes;

    const int excess = m_received.size() - g_maxBytes.load();
    if (excess > 0) {
        m_received.remove(0, excess);
        m_receivedStart += excess;
    }
    // Beyond the pane's limit its oldest bytes leave it: whole lines, then the first bytes of the
    // line that stays, all in one removal that lays out only that line again.
    const qint64 paneLimit = qMin(int(DefaultMaxPaneBytes), g_maxBytes.load());
    if (next - m_paneStart > paneLimit) {
        const qint64 start = next - paneLimit;
        int dropped = 0;
        while (m_lineStarts.size() > 1 && m_lineStarts[1] <= start) {
            m_lineStarts.pop_front();
            ++dropped;
        }
        const int removed = document->findBlockByNumber(dropped).position() + int(start - m_lineStarts.front());
        m_lineStarts.front() = start;
        m_paneStart = start;
        QTextCursor front(document);
        front.setPosition(removed, QTextCursor::KeepAnchor);
        front.removeSelectedText();
        anchor = qMax(0, anchor - removed);
        position = qMax(0, position - removed);
    }

    QTextCursor restored(document);
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    m_readEdit->setTextCursor(restored);
    vertical->setValue(verticalAtEnd ? vertical->maximum() : verticalValue);
    horizontal->setValue(horizontalAtEnd ? horizontal->maximum() : horizontalValue);
}

int QSerialPortTerminal::byteIndexAt(int position) const
{
    const QTextBlock block = m_readEdit->document()->findBlock(position);
    if (!block.isValid() || block.blockNumber() >= int(m_lineStarts.size()))
        return -1;
    const int line = block.blockNumber();
    const int length = block.length() - 1;
    const int offset = position - block.position();
    const qint64 first = m_lineStarts[size_t(line)];
    qint64 byte = first + offset;
    if (offset >= length) {
        // The line's break: its line feed, unless the line was broken for its length.
        const bool lineFeed = size_t(line) + 1 < m_lineStarts.size() && m_lineStarts[size_t(line) + 1] == first + length + 1;
        if (!lineFeed)
            return -1;
        byte = first + length;
    }
    const qint64 index = byte - m_receivedStart;
    return index >= 0 && index < m_received.size() ? int(index) : -1;
}

void QSerialPortTerminal::selectionChanged()
{
    QString codes;
    const QTextCursor cursor = m_readEdit->textCursor();
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        if (end - start >= 20) {
            codes = tr("Selection too long !");
        } else {
            for (int i = start; i < end; ++i) {
                const int index = byteIndexAt(i);
                if (index < 0)
                    continue;
                const char byte = m_received.at(index);
                const QChar c = QChar::fromLatin1(byte);
                QString shown;
                if (byte == '\r')
                    shown = QStringLiteral("\\r");
                else if (byte == '\n')
                    shown = QStringLiteral("\\n");
                else if (byte == '\t')
                    shown = QStringLiteral("\\t");
                else if (c.isPrint())
                    shown = c;
                codes += QStringLiteral("%1(%2) ").arg(quint8(byte), 2, 16, QLatin1Char('0')).arg(shown);
            }
        }
    }
    m_readCodes->setText(codes);
}

void QSerialPortTerminal::writeData()
{
    if (!m_proxy || !m_app || !m_app->core() || !m_app->core()->ioManager())
        return;
    IfSerialWriteData* cmd = nullptr;
    if (!m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfSerialWriteData> held = QIfPtr<IfSerialWriteData>::adopt(cmd);
    cmd->req().buffer = QSerialPercent::decodeBytes(m_writeEdit->text());
    m_proxy->send(cmd);
    // The port's own error text is known only once the command completed.
    executeCmd(cmd, this, m_app->log(), QString());
    showCmdError(cmd, this, cmd->res().errorString);
}

void QSerialPortTerminal::exportData()
{
    const QString caption = tr("Data files");
    const QString filter = tr("Data files (*.dat)");
    const QString name = g_askSaveName ? g_askSaveName(this, caption, filter) : askSaveName(this, caption, filter);
    if (name.isEmpty())
        return;
    // A failed export is told: the operator would otherwise believe the data was saved. Written
    // whole: a full disk keeps the old file.
    QString reason;
    if (!QWholeFile::save(name, m_received, &reason))
        QHuxUtils::showMessage(
            QMessageBox::Warning, this, caption, tr("Can't write the data to %1: %2").arg(name, reason));
}

QMenu* QSerialPortTerminal::createContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(tr("Copy"), m_readEdit, &QPlainTextEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select all"), m_readEdit, &QPlainTextEdit::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    menu->addSeparator();
    QAction* wrap = menu->addAction(tr("Wrap lines"), this, &QSerialPortTerminal::wrapLines);
    wrap->setCheckable(true);
    wrap->setChecked(m_readEdit->lineWrapMode() == QPlainTextEdit::WidgetWidth);
    return menu;
}

void QSerialPortTerminal::showConntextMenu(const QPoint& position)
{
    QMenu* menu = createContextMenu();
    QModalLoops::execMenu(menu, m_readEdit->mapToGlobal(position));
    delete menu;
}

void QSerialPortTerminal::wrapLines()
{
    m_readEdit->setLineWrapMode(m_readEdit->lineWrapMode() == QPlainTextEdit::WidgetWidth
            ? QPlainTextEdit::NoWrap
            : QPlainTextEdit::WidgetWidth);
}
