#pragma once

#include "config/qposprotocoldocument.h"
#include "pos/qposrecords.h"

#include <QtWidgets/QWidget>

#include <memory>

class HuxInterface;
class IfIoManager;
class IfObjectProxy;
class QCoreCallback;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPosSerialBufferView;
class QPushButton;

// "POS Protocols": the receipt protocols of a device's POS manager object, listed, added, edited
// field by field per event type, saved, removed, exported and tested, with the event type names
// and the captions of the custom columns. It holds a working copy of one protocol at a time.
class QPosProtocolView : public QWidget
{
    Q_OBJECT

public:
    QPosProtocolView(HuxInterface* app, IfObjectProxy* proxy, QWidget* parent = nullptr);
    ~QPosProtocolView() override;

    const QPosProtocolDocument& document() const { return m_doc; }
    QString currentName() const { return m_name; }
    bool isReadOnly() const { return m_readOnly; }
    bool isModified() const { return m_modified; }
    QStringList eventNames() const { return m_eventNames; }
    QPosColumnNames columnNames() const { return m_columns; }
    QPosSerialBufferView* testPanel() const { return m_test; }

    // The editor of a field key (a plain-text edit, the data4 check box or the OSD line edit).
    QWidget* editor(const QString& key) const;
    QComboBox* formatCombo(const QString& key) const;
    QLabel* captionLabel(const QString& key) const;

public slots:
    void protocolChanged(const QString& name);
    void typeSelected();
    void addProtocol();
    void delProtocol();
    void editColumns();
    void editEventTypes();
    void testProtocol();
    void exportToXml();
    void lineBreakChanged();
    void codePageChanged();
    void fieldChanged(const QString& key);
    void decimalSeparatorChanged();
    bool saveProtocol();
    void dontRecordInDatabaseCheckBoxChanged(int state);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Row
    {
        QString key;
        QLabel* label = nullptr;
        QWidget* editor = nullptr;
        QComboBox* format = nullptr;
    };

    void buildForm();
    void connectHandlers();
    void connectLists();
    void loadProtocolList();
    void loadEventTypes();
    void loadColumnNames();
    void applyColumnNames();
    void unsavedPrompt();
    QString fieldText(const Row& row) const;

    HuxInterface* m_app = nullptr;
    QString m_name;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_loaded = false;
    QPosProtocolDocument m_doc;
    QStringList m_eventNames;
    QPosColumnNames m_columns;
    IfObjectProxy* m_proxy = nullptr;
    IfIoManager* m_io = nullptr;
    bool m_listsLoaded = false;
    std::unique_ptr<QCoreCallback> m_callback;

    QList<Row> m_rows;
    QComboBox* m_protocols = nullptr;
    QComboBox* m_types = nullptr;
    QComboBox* m_codePage = nullptr;
    QComboBox* m_decimal = nullptr;
    QLineEdit* m_lineBreak = nullptr;
    QCheckBox* m_dontRecord = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPosSerialBufferView* m_test = nullptr;
};
