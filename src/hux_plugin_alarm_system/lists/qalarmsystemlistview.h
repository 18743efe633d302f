#pragma once

#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

class HuxInterface;
class IfDeviceInfo;
class QCoreCallback;
class QMenu;

// What the zones and sensors lists share: the current device they follow, the row subscriptions
// (queued to the GUI thread, each carrying the list's generation with its row, so a notification
// queued before a rebuild finds its generation gone and changes nothing), "Refresh" in the context
// menu and the zone or sensor action opened by a double click.
class QAlarmSystemListView : public QTreeWidget
{
    Q_OBJECT

public:
    // How the context menu and a row's action are run (modal at the cursor, and a trigger, by
    // default); tests set their own.
    using MenuRunner = std::function<void(QMenu* menu, const QPoint& globalPos)>;
    using ActionRunner = std::function<void(QAction* action)>;

    ~QAlarmSystemListView() override;

    void setMenuRunner(MenuRunner run) { m_runMenu = std::move(run); }
    void setActionRunner(ActionRunner run) { m_runAction = std::move(run); }
    // Bumped at every rebuild.
    quint32 generation() const { return m_generation; }
    // The object name of a top-level row (user role of column 0).
    QString rowObject(int row) const;

protected:
    explicit QAlarmSystemListView(QWidget* parent);

    // Once: enables the list, its headers, the context menu and the device it follows.
    void setUpList(HuxInterface* app, const QStringList& headers, const char* resetSlot);
    // Ends every row subscription, starts a new generation, empties the list and hands out the
    // current device (one reference), or null without one.
    IfDeviceInfo* beginRebuild();
    qint64 rowKey(int row) const { return (qint64(m_generation) << 32) | quint32(row); }
    // The row of a key of the current generation; false for an older one.
    bool currentRow(qint64 key, int* row) const;
    // The menu holding "Refresh", connected to the reset slot.
    void openContextMenu(const QPoint& pos);
    // A left double click on a row: the zone's or sensor's action, triggered, then deleted later.
    void activateRowAction(QMouseEvent* event);
    void activateAction(const QString& name);
    // Drops the row objects' references.
    virtual void releaseRows() = 0;

    HuxInterface* m_app = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;

private:
    const char* m_resetSlot = nullptr;
    quint32 m_generation = 0;
    MenuRunner m_runMenu;
    ActionRunner m_runAction;
};
