#pragma once

#include "browser/qsearchbrowser.h"
#include "qitemcontext.h"
#include "tronvel/qtronvelrecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>

#include <functional>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QDomDocument;
class QDomElement;
class QExportVideoSequencesDialog;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "TronvelEventBrowser": searches the monitoring log through the engine object "object.tronvel" of
// the device (time range, number and text filters, operations), lists at most 500 entries, marks them
// on the archive player, moves the player to a double-clicked entry, keeps named searches in the
// shared global group "TronvelEventSearches" and exports the list as CSV. The view never reaches the
// database itself.
class QTronvelEventBrowser : public QSearchBrowser
{
    Q_OBJECT

public:
    static constexpr int NumberRows = 4;
    static constexpr int TextRows = 6;

    QTronvelEventBrowser(const QString& device, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QItemContext& context,
        QWidget* parent = nullptr);
    ~QTronvelEventBrowser() override;

    // The local time the time menu works from (the system clock when null).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    // The text of a number column: value / 10000 with four significant digits.
    static QString formatDecimal(qint64 value);

    QTronvelBrowseDatabaseReq readRequest() const;
    QString databaseText() const { return m_database; }
    QList<QTronvelBrowseDatabaseReq> requests() const { return m_requests.list(); }
    // The cameras' channel objects from the device tree: the first item, depth first, whose text
    // starts with the trimmed name.
    QStringList channelObjects(const QStringList& names) const;
    // A search's answer put into the list and onto the player's time bar.
    void showEvents(const QVector<QTronvelEvent>& events);

public slots:
    void refreshConfiguration();
    void browseEvents();
    void setDbConnectionSettings();
    void doubleClicked(QTreeWidgetItem* item, int column);
    void showOperationsCtxMenu(const QPoint& pos);
    void archiveMapRangeChanged(qint64 begin, qint64 end);
    void requestActivated(int index) override;
    void showEventsContexMenu(const QPoint& pos);

public:
    // What the row menu's "Export video sequence for this event" does for the row.
    void exportVideoSequence(QTreeWidgetItem* item);
    QExportVideoSequencesDialog* exportDialog() const { return m_exportDialog; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    bool queryDatabase();
    bool queryOperations(bool refresh);
    void setColumnNames(const QList<QTronvelColumnName>& names);
    void fillNameBoxes(const QMap<QString, QString>& captions);
    void setOperations(const QStringList& operations);
    QDateTime now() const override;
    ArchivePlayerInterface* archivePlayer() const override;
    void storeCurrentSearch() override;
    // The question names the search.
    bool confirmDelete() override;
    void logAssertion(const QString& condition) const override;
    // The device manager's video tree, whose texts name the cameras; null without devices.
    QDomElement videoTree(QDomDocument* document) const;
    static QStringList channelObjects(const QDomElement& root, const QStringList& names);
    template <class If, class Fill, class Use> bool run(Fill fill, Use use);

    QString m_device;
    LocalSettingsInterface* m_settings = nullptr;
    ArchivePlayerInterface* m_player = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QItemContext m_context;
    bool m_shown = false;
    QString m_database;
    QStoredSearches<QTronvelBrowseDatabaseReq> m_requests;
    LocalSettingsInterface* m_exportSettings = nullptr;
    QExportVideoSequencesDialog* m_exportDialog = nullptr;

    QComboBox* m_names[NumberRows + TextRows] = {};
    QComboBox* m_ops[NumberRows] = {};
    QLineEdit* m_values[NumberRows + TextRows] = {};
    QListWidget* m_operations = nullptr;
    QTreeWidget* m_events = nullptr;
};
