#pragma once

#include "browser/qsearchbrowser.h"
#include "qcontextdata.h"
#include "qitemcontext.h"
#include "vca/qvcamessages.h"

#include <QtCore/QHash>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfIoManager;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "VcaDataView": the search of a device's stored analytics events by time range, cameras, rules,
// zones, classes and types; at most 500 rows, marked on the archive player's time map, exported
// as CSV. Searches are stored by name in the shared group "vcaSearches" (the binary form of the
// query request; the time range is not part of a search); the top row, the stored searches, the
// time menu and the header's toggle are the search browsers' base's; the searches button opens the
// view's own configuration menu.
class QVcaDataView : public QSearchBrowser
{
    Q_OBJECT

public:
    static constexpr int Limit = 500;
    enum Column {
        StartColumn,
        DurationColumn,
        SourceTypeColumn,
        CameraColumn,
        RuleColumn,
        ZoneColumn,
        ClassColumn,
        TypeColumn,
        RectColumn,
        DirectionColumn,
        SpeedColumn,
        EndColumn
    };
    // How the view asks and tells the user (tests answer without modal loops).
    struct Prompts
    {
        std::function<QString(QWidget*, const QString& title, const QString& label, const QString& text)> text;
        std::function<bool(QWidget*, const QString& title, const QString& text)> question;
        // kind: 0 information, 1 warning, 2 critical.
        std::function<void(QWidget*, int kind, const QString& title, const QString& text)> box;
        std::function<QString(QWidget*)> saveFileName;
    };
    static void setPrompts(const Prompts& prompts);
    static const Prompts& prompts();
    // The time menu's entries in order; the last switches "Use archive browser time range".
    enum TimeEntry { Last15Minutes, LastHour, Today, Yesterday, ThisWeek, ThisMonth, FollowArchive };

    QVcaDataView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QVcaDataView() override;

    Q_INVOKABLE static bool isCounter(const QVcaEvent& event);
    Q_INVOKABLE static QString counterText(const QVcaEvent& event);
    static QString durationText(qint64 start, qint64 end);
    // The width resizeColumnToContents gives a column of a flat table, found from the widest text.
    static int contentsWidth(const QTreeWidget* tree, int column);

    QTreeWidget* tree() const { return m_tree; }
    QListWidget* sourcesList() const { return m_sources; }
    QListWidget* rulesList() const { return m_rulesList; }
    QListWidget* zonesList() const { return m_zonesList; }
    QListWidget* classesList() const { return m_classesList; }
    QListWidget* typesList() const { return m_typesList; }
    QComboBox* requestBox() const { return predefinedBox(); }
    QLabel* infoLabel() const { return m_info; }
    QList<QVcaQueryReq> requests() const { return m_requests.list(); }
    QVcaQueryReq requestFromControls() const;
    // The table filled with the events, as a search answer fills it.
    void showEvents(const QList<QVcaEvent>& events);
    // The time menu's entry as if picked at the time given.
    using QSearchBrowser::applyTimeEntry;
    void applyTimeEntry(TimeEntry entry, const QDateTime& now);
    bool followsArchiveRange() const { return useArchiveRange(); }

public slots:
    void loadSettings();
    void sendQuery();
    void exportCSV();
    // The base's CSV export is this view's.
    void exportToCSV() override { exportCSV(); }
    void setupVcaDataWidgets();
    void archiveMapRangeChanged();
    void doubleClicked(QTreeWidgetItem* item, int column);
    void startDrag(QTreeWidgetItem* item, int column);
    void sourcesChanged();
    void advancedSearch();
    void detailedView();
    void requestActivated(int index) override;
    void currentDeviceChanged();
    void showCamera(int camera);

protected:
    void showEvent(QShowEvent* event) override;
    QDateTime now() const override;
    ArchivePlayerInterface* archivePlayer() const override;
    void storeCurrentSearch() override;
    bool askSearchName(QString& name) override;
    bool confirmDelete() override;

private:
    void buildForm();
    void setDevice(const QString& id);
    void loadCameras();
    void loadInfo();
    void fillTypes(const QList<QVcaIdName>& types);
    void fillItemList(const QList<QVcaElementInfo>& items, QListWidget* list, const QString& fallback);
    QTreeWidgetItem* eventRow(const QVcaEvent& event) const;
    void markEventsOnArchiveMap(const QList<QVcaEvent>& events);
    void resizeColumns();
    static QByteArray encodeRequest(const QVcaQueryReq& request);
    static QVcaQueryReq decodeRequest(const QByteArray& bytes);
    static QStringList checkedNames(const QListWidget* list);
    static void setCheckedNames(QListWidget* list, const QStringList& names);
    void configMenu();
    void showTableContextMenu(const QPoint& pos);
    void box(int kind, const QString& title, const QString& text);

    IfIoManager* m_ioManager = nullptr;
    QString m_deviceName;
    IfDeviceInfo* m_device = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QItemContext m_context;
    QHash<QString, QString> m_typeNames;
    QList<QVcaElementInfo> m_rules;
    QList<QVcaElementInfo> m_zones;
    QList<QVcaElementInfo> m_classes;
    QHash<int, QString> m_cameraNames;
    bool m_initialized = false;
    QStoredSearches<QVcaQueryReq> m_requests;
    // The time a named range is taken from while applyTimeEntry runs with one given.
    QDateTime m_now;

    QListWidget* m_sources = nullptr;
    QListWidget* m_rulesList = nullptr;
    QListWidget* m_zonesList = nullptr;
    QListWidget* m_classesList = nullptr;
    QListWidget* m_typesList = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_info = nullptr;
};
