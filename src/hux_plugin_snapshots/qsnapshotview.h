#pragma once

#include "interfaces/snapshotinterface.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QList>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The snapshot browser ("SnapshotView"): the folder's snapshots as thumbnails, filtered by words of
// their names and a date range, filled one item per timer run so that a long folder never blocks.
class QSnapshotView : public QWidget
{
    Q_OBJECT

public:
    QSnapshotView(HuxInterface* app, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context, QWidget* parent = nullptr);
    ~QSnapshotView() override;

    QListWidget* list() const { return m_list; }
    QLineEdit* filter() const { return m_filter; }
    QDateEdit* beginDate() const { return m_begin; }
    QDateEdit* endDate() const { return m_end; }
    QTimer* filterTimer() { return &m_filterTimer; }
    int pendingCount() const { return m_pending.size(); }
    // The delays of the item loader: before the first item and between the next ones (ms).
    void setLoaderDelays(int first, int next);
    // The record behind an item (an empty one for the "No snapshots found" line).
    SnapshotInfo record(QListWidgetItem* item) const;

public slots:
    void snapshotsChanged();
    void readOneSnapshot();
    void openSnapshot(QListWidgetItem* item);
    void contextMenuRequested(const QPoint& pos);
    void renameCurrentItem();
    void deleteCurrentItem();
    void saveCurrentItem();
    void filterChanged();
    void filterSnapshots();
    void propertiesForCurrentItem();
    void searchRangeChanged();
    void showCameraForCurrentItem();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    HuxInterface* m_app = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_filter = nullptr;
    QDateEdit* m_begin = nullptr;
    QDateEdit* m_end = nullptr;
    QSize m_iconSize;
    QTimer m_filterTimer;
    QItemContext m_context;
    SnapshotInterface* m_snapshots = nullptr;
    QList<SnapshotInfo> m_pending;
    bool m_dirty = true;
    int m_firstDelay = 50;
    int m_nextDelay = 25;
};
