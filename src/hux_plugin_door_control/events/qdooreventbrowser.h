#pragma once

#include "door/qdoormessages.h"
#include "persons/qpersonmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <functional>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfDoor;
class IfObjectProxy;
class LocalSettingsInterface;
class PersonControllerInterface;
class PersonViewInterface;
class QComboBox;
class QDateTimeEdit;
class QDrag;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "DoorBrowserView": searches the access-control events recorded for the current device by time,
// doors, direction, type, state, card and person; lists the answer, marks it on the view's archive
// player, shows the person of a clicked row, keeps named searches in the server's group
// "doorSearches" and exports the table as CSV.
class QDoorEventBrowser : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Limit = 500;

    // What waits on the operator or the clock; tests set their own. Process-wide; null members
    // restore the defaults.
    struct Hooks
    {
        std::function<void(QObject* owner, int ms, std::function<void()> fn)> later;
        std::function<QAction*(QMenu* menu, const QPoint& global)> runMenu;
        // false when cancelled
        std::function<bool(QWidget* parent, const QString& title, const QString& label, QString* text)> askText;
        std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, QWidget* parent, const QString& title,
            const QString& text, QMessageBox::StandardButtons buttons)>
            message;
        // empty when cancelled
        std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& filter)>
            saveFileName;
        std::function<void(QDrag* drag)> runDrag;
        // local time of the time menu
        std::function<QDateTime()> clock;
    };
    static void setHooks(const Hooks& hooks);

    QDoorEventBrowser(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDoorEventBrowser() override;

    // The filters as a search (times included).
    QDoorEventQueryReq currentRequest() const;
    QList<QDoorEventQueryReq> requests() const { return m_requests; }
    bool usesArchiveRange() const { return m_archiveRange; }
    // The time menu's entry, as if picked (its untranslated text).
    void applyTimeEntry(const QString& entry);

    QComboBox* requestBox() const { return m_requestBox; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QComboBox* directionBox() const { return m_directionBox; }
    QComboBox* typeBox() const { return m_typeBox; }
    QComboBox* stateBox() const { return m_stateBox; }
    QLineEdit* cardEdit() const { return m_cardEdit; }
    QComboBox* userBox() const { return m_userBox; }
    QListWidget* doorList() const { return m_doorList; }
    QTreeWidget* tree() const { return m_tree; }
    QWidget* headerWidget() const { return m_header; }
    QWidget* personWidget() const { return m_personWidget; }
    QPushButton* searchButton() const { return m_searchButton; }

public slots:
    void initStatesComboBox();
    void searchEvents();
    void archiveMapRangeChanged();
    void onPersonListChanged();
    void showOrHideHeader();
    void showTimeMenu();
    void showConfigMenu();
    void startDrag(QTreeWidgetItem* item, int column);
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void loadRequests();
    void delRequest();
    void addRequest();
    void requestActivated(int index);
    void exportCSV();
    void onDeviceChanged();
    void showDoorsContextMenu(const QPoint& pos);

private:
    void buildForm();
    void releaseDevice();
    void fillDoors();
    void fillTypes();
    void fillUsers();
    void fillDirections();
    void storeRequests();
    void markEvents(const QList<QDoorEvent>& events);
    QString doorObjectOf(const QString& deviceId, int doorNumber) const;
    ArchivePlayerInterface* player() const;
    void warn(const QString& text) const;

    HuxInterface* m_app;
    GlobalSettingsInterface* m_searches = nullptr;
    IfDeviceInfo* m_device = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    PersonControllerInterface* m_persons = nullptr;
    QItemContext m_context;
    bool m_archiveRange = false;
    QList<QDoorEventQueryReq> m_requests;
    QWidget* m_personWidget = nullptr;
    PersonViewInterface* m_personView = nullptr;
    QPersonData m_emptyPerson;
    QMap<QString, IfDoor*> m_doors;

    QPushButton* m_hideButton = nullptr;
    QComboBox* m_requestBox = nullptr;
    QPushButton* m_configButton = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_header = nullptr;
    QComboBox* m_directionBox = nullptr;
    QComboBox* m_typeBox = nullptr;
    QComboBox* m_stateBox = nullptr;
    QLineEdit* m_cardEdit = nullptr;
    QComboBox* m_userBox = nullptr;
    QListWidget* m_doorList = nullptr;
    QTreeWidget* m_tree = nullptr;
};
