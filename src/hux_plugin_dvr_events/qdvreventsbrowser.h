#pragma once

#include "browser/qsearchbrowser.h"
#include "dvrevents/qdvreventsmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

#include <functional>
#include <memory>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class IfObjectProxy;
class LocalSettingsInterface;
class QCoreCallback;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QXmlComboBox;

// "DvrEventsBrowser" and "DvrEventsBrowserConfig": searches the system events of an events object by
// time, type, severity, user and servers or channels, lists the answer, marks it on the view's
// archive player and exports it as CSV. Searches are kept by name in the global group
// "dvrEventSearches". With an events object name the view works on the central server through the
// server controller; with an empty one the view name's "<object>..<device>" names the object and the
// device, whose sub-devices are offered.
class QDvrEventsBrowser : public QSearchBrowser
{
    Q_OBJECT

public:
    static constexpr int Limit = 500;
    QDvrEventsBrowser(const QString& eventsObject, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QDvrEventsBrowser() override;

    // The binary form of a stored search; an empty array when it cannot be written.
    static QByteArray encodeRequest(const QDvrEventBrowseReq& request);
    // The defaults, then every field that the bytes hold completely.
    static QDvrEventBrowseReq decodeRequest(const QByteArray& bytes);
    // The local time the time menu works from (the system clock when null).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    QDvrEventBrowseReq currentRequest() const;
    void applyRequest(const QDvrEventBrowseReq& request);
    QList<QDvrEventBrowseReq> requests() const { return m_requests.list(); }
    QString deviceId() const { return m_deviceId; }

    QXmlComboBox* dvrBox() const { return m_dvrBox; }
    QListWidget* typesList() const { return m_typesList; }
    QListWidget* severityList() const { return m_severityList; }
    QLineEdit* userEdit() const { return m_userEdit; }

public slots:
    void searchEvents();
    void requestActivated(int index) override;
    void showSeverityContextMenu(const QPoint& pos);
    void showTypesContextMenu(const QPoint& pos);
    void doubleClicked(QTreeWidgetItem* item, int column);
    void archiveMapRangeChanged();
    void selectedDvrChanged();
    void refreshEventTypesWidget();
    void selectedDvrsOrChannelsChanged(QTreeWidgetItem* item, int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    bool isMultipleDvrSelection() const;
    QSet<int> eventTypesOfSelection() const;
    void refreshDvrComboBox();
    void refreshDvrTree();
    void showResults(const QDvrEventBrowseRes& res);
    void markEventsOnArchive(const QDvrEventBrowseRes& res);
    void resizeResultColumns();
    QDateTime now() const override;
    ArchivePlayerInterface* archivePlayer() const override;
    void storeCurrentSearch() override;
    void logAssertion(const QString& condition) const override;
    int playerNumber() const;

    QItemContext m_context;
    IfDvrController* m_controller = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QStoredSearches<QDvrEventBrowseReq> m_requests { &encodeRequest, &decodeRequest };
    QString m_deviceId;
    QString m_deviceType;

    QXmlComboBox* m_dvrBox = nullptr;
    QListWidget* m_typesList = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QListWidget* m_severityList = nullptr;
};
