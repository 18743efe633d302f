#pragma once

#include "browser/qsearchbrowser.h"
#include "door/qdoormessages.h"
#include "persons/qpersonmessages.h"
#include "qcontextdata.h"
#include "qdooreventsource.h"
#include "qdoorsearches.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>

#include <functional>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDoor;
class LocalSettingsInterface;
class PersonControllerInterface;
class PersonViewInterface;
class QComboBox;
class QDrag;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "DoorBrowserView": searches the access-control events recorded for the current device by time,
// doors, direction, type, state, card and person; lists the answer, marks it on the view's archive
// player, shows the person of a clicked row, keeps named searches in the server's group
// "doorSearches" and exports the table as CSV. The top row (wrapping in a side panel), the time
// menu, the stored searches' writing and the export are the search browser base's; the searches
// button opens the browser's own configuration menu.
class QDoorEventBrowser : public QSearchBrowser
{
    Q_OBJECT

public:
    static constexpr int Limit = 500;

    // What waits on the clock or runs a drag; tests set their own (the menus, prompts and boxes go
    // through QViewHooks, the file chooser through QHuxFileDialog). Process-wide; null members
    // restore the defaults.
    struct Hooks
    {
        std::function<void(QObject* owner, int ms, std::function<void()> fn)> later;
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
    QList<QDoorEventQueryReq> requests() const { return m_requests.list(); }
    bool usesArchiveRange() const { return useArchiveRange(); }

    QComboBox* requestBox() const { return predefinedBox(); }
    QComboBox* directionBox() const { return m_directionBox; }
    QComboBox* typeBox() const { return m_typeBox; }
    QComboBox* stateBox() const { return m_stateBox; }
    QLineEdit* cardEdit() const { return m_cardEdit; }
    QComboBox* userBox() const { return m_userBox; }
    QListWidget* doorList() const { return m_doorList; }
    QTreeWidget* tree() const { return results(); }
    QWidget* personWidget() const { return m_personWidget; }

    // The stored searches, else the five defaults, the first applied: the base's load over the
    // door searches' reading and defaults.
    using QSearchBrowser::loadRequests;

public slots:
    void initStatesComboBox();
    void searchEvents();
    void archiveMapRangeChanged();
    void onPersonListChanged();
    void showConfigMenu();
    void startDrag(QTreeWidgetItem* item, int column);
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void requestActivated(int index) override;
    void onDeviceChanged();
    void showDoorsContextMenu(const QPoint& pos);

protected:
    QList<QPair<QString, QByteArray>> readStoredSearches(
        const QVariant& names, const QVariant& requests, bool* unequal) override;
    QList<QPair<QString, QByteArray>> defaultSearches() const override;

private:
    void buildForm();
    void releaseDevice();
    void fillDoors();
    void fillTypes();
    void fillUsers();
    void fillDirections();
    void markEvents(const QList<QDoorEvent>& events);
    QString doorObjectOf(const QString& deviceId, int doorNumber) const;
    QDateTime now() const override;
    ArchivePlayerInterface* archivePlayer() const override;
    void storeCurrentSearch() override;
    bool confirmDelete() override;
    void logAssertion(const QString& condition) const override;

    QDoorEventSource m_source;
    PersonControllerInterface* m_persons = nullptr;
    QItemContext m_context;
    QStoredSearches<QDoorEventQueryReq> m_requests { &QDoorSearches::encode, &QDoorSearches::decode };
    QWidget* m_personWidget = nullptr;
    PersonViewInterface* m_personView = nullptr;
    QPersonData m_emptyPerson;
    QMap<QString, IfDoor*> m_doors;

    QComboBox* m_directionBox = nullptr;
    QComboBox* m_typeBox = nullptr;
    QComboBox* m_stateBox = nullptr;
    QLineEdit* m_cardEdit = nullptr;
    QComboBox* m_userBox = nullptr;
    QListWidget* m_doorList = nullptr;
};
