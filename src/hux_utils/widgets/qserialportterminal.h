#pragma once

#include <QtWidgets/QDialog>

#include <deque>
#include <functional>
#include <memory>

class HuxInterface;
class IfObjectProxy;
class IfUnknownObject;
class QCoreCallback;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// A small terminal for one serial port object of the engine: shows what the port receives, the
// codes of the selected bytes, saves everything received to a file and writes percent-encoded text
// to the port. One character of the pane stands for one received byte; a line of the pane ends at a
// line feed or after PaneLineBytes bytes, so that data without line feeds never grows one line that
// each append lays out again (such a break stands for no byte).
class QSerialPortTerminal : public QDialog
{
    Q_OBJECT

public:
    // The received data keeps at most this many bytes; the oldest go first.
    static constexpr int DefaultMaxBytes = 16 * 1024 * 1024;
    // The pane shows at most the newest this many of them (at most the data's limit).
    static constexpr int DefaultMaxPaneBytes = 1024 * 1024;
    // The longest line of the pane, in bytes.
    static constexpr int PaneLineBytes = 128;

    QSerialPortTerminal(HuxInterface* app, const QString& portName, QWidget* parent = nullptr);
    ~QSerialPortTerminal() override;

    QByteArray receivedData() const { return m_received; }
    QPlainTextEdit* readEdit() const { return m_readEdit; }
    QLabel* readCodes() const { return m_readCodes; }
    QLineEdit* writeEdit() const { return m_writeEdit; }
    QPushButton* writeButton() const { return m_writeButton; }
    QPushButton* exportButton() const { return m_exportButton; }
    IfObjectProxy* proxy() const { return m_proxy; }

    // The pane's context menu ("Copy", "Select all", "Wrap lines"); the caller owns it.
    QMenu* createContextMenu();

    // How the export asks for a file name (parent, caption, filter); the default is the standard
    // save dialog. Tests answer without a modal loop.
    using SaveFileName = std::function<QString(QWidget*, const QString&, const QString&)>;
    static void setSaveFileName(SaveFileName ask);
    // For tests: a smaller limit than DefaultMaxBytes; 0 restores it.
    static void setMaxBytes(int bytes);

    // The pane's character for one byte: printable Latin-1 as it is, a line feed, else ".".
    static QString displayText(const QByteArray& bytes);
    // The index in receivedData() of the byte at a position of the pane; -1 for a line break that
    // stands for no byte, or a byte no longer in the data.
    int byteIndexAt(int position) const;

public slots:
    void writeData();
    void exportData();
    void selectionChanged();
    void showConntextMenu(const QPoint& position);
    void wrapLines();

private:
    void buildForm();
    void onMessage(IfUnknownObject* message);
    void append(const QByteArray& bytes);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QString m_portName;
    QByteArray m_received;
    // Bytes counted from the dialog's opening: the first of the received data, the first shown in
    // the pane, and the first of each line of the pane.
    qint64 m_receivedStart = 0;
    qint64 m_paneStart = 0;
    std::deque<qint64> m_lineStarts { 0 };

    QPlainTextEdit* m_readEdit = nullptr;
    QLabel* m_readCodes = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLineEdit* m_writeEdit = nullptr;
    QPushButton* m_writeButton = nullptr;
};
