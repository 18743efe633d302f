#pragma once

#include "channels/qchannelinfo.h"
#include "qcontextdata.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>
#include <QtXml/QDomElement>

#include <functional>
#include <memory>
#include <vector>

class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class LocalSettingsInterface;
class QComboBox;
class QCoreCallback;
class QRecentDvrEventsList;
class QTreeWidget;
class QTreeWidgetItem;
class QXmlComboBox;
struct QDvrEvent;

// "DvrEventsLiveView": the most recent system events of the shared recent-events list, at most 100
// rows, new and finished events at the bottom. Server mode shows the servers of a chosen group from
// a minimum severity on; channel mode (view parameter "eventsFilterObject") one channel's events.
class QDvrEventsLiveView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 100;

    QDvrEventsLiveView(QRecentDvrEventsList* list, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& parameters, QWidget* parent = nullptr);
    ~QDvrEventsLiveView() override;

    // Which mouse buttons are down (QApplication::mouseButtons when null): no scrolling while one is.
    using MouseButtonsProbe = std::function<Qt::MouseButtons()>;
    static void setMouseButtonsProbe(MouseButtonsProbe probe);

    QTreeWidget* tree() const { return m_tree; }
    QComboBox* severityBox() const { return m_severityBox; }
    QXmlComboBox* groupBox() const { return m_groupBox; }
    QWidget* optionsBar() const { return m_optionsBar; }
    QSet<QString> shownServers() const { return m_shownServers; }

public slots:
    void refreshEventsList();
    void groupChanged(const QString& object);
    void showContextMenu(const QPoint& pos);
    void clearEvents();
    void onNewEvent(qint64 id);
    void onEventFinished(qint64 id);

private:
    void reloadGroups();
    bool acceptsEvent(const QDvrEvent& event) const;
    void addEventItem(const QDvrEvent& event);
    void scrollIfFollowing();
    void queueChange(const QDvrEvent& event, bool finished, bool accepted);
    void applyPendingChanges();
    // The columns fitted to their rows, but for those the operator has sized.
    void fitColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;

    HuxInterface* m_app;
    QPointer<QRecentDvrEventsList> m_list; // the plugin deletes it at its exit
    IfDvrController* m_controller = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QDomDocument m_treeDocument;
    QDomElement m_serverTree;
    QSet<QString> m_shownServers;
    QChannelInfo m_filter;
    // New and finished events wait for the next turn of the event loop and are put into the tree
    // together: of a burst only the rows the 100-row limit keeps are ever made.
    struct PendingChange;
    std::vector<PendingChange> m_pending;
    bool m_scrollPending = false;
    QWidget* m_optionsBar = nullptr;
    QComboBox* m_severityBox = nullptr;
    QXmlComboBox* m_groupBox = nullptr;
    QTreeWidget* m_tree = nullptr;
    // A section resized while a button is down on the header is the operator's: it keeps its width.
    bool m_headerPressed = false;
    QSet<int> m_sizedByOperator;
};
