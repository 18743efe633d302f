#pragma once

#include "qcontextdata.h"
#include "qposreceiptrows.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <memory>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class IfPosCashiersQuery;
class IfPosGetNextEvents;
class LocalSettingsInterface;
class QCoreCallback;
class QLabel;
class QPosImagesClient;
class QStackedWidget;
class QTableWidget;
class QToolButton;

// "PosArchiveView": the recorded receipt of the selected camera's POS terminal around the time of
// the context's archive player (PosGetNextEvents of the device's "object.pos"): the line at the
// player's time stays selected while the player plays forward; a seek reloads, a double click
// seeks; the selected line's product and cashier pictures and the cashier's name.
class QPosArchiveView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int FollowInterval = 250;

    QPosArchiveView(const QString& serverDevice, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QPosArchiveView() override;

    QTableWidget* table() const { return m_table; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* statusLabel() const { return m_cashierName; }
    QLabel* productLabel() const { return m_product; }
    QLabel* cashierLabel() const { return m_cashier; }
    QPosImagesClient* imagesClient() const { return m_images; }
    int rowCursor() const { return m_cursor; }
    // The follow timer runs (the player plays forward or fast forward while the view is shown).
    bool isFollowing() const { return m_timerId != -1; }
    // One tick of the follow timer, as the timer runs it.
    void followTick();
    // The event query being answered, null when none is pending.
    IfPosGetNextEvents* pendingQuery() const { return m_query; }

public slots:
    void resetProxy();
    void showContextMenu(const QPoint& position);
    void setPosImage();
    void playerSeeking(qint64 time);
    void playerStateCahnged();
    void onCellDoubleClicked(int row, int column);
    void showOrHideImages();
    void changeImageType();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void queryCashiers();
    void onCashiersDone();
    void queryEvents(qint64 time);
    void onEventsDone();
    void dropEventQuery();
    void followPlayer(bool fromTimer);
    void clearRows();
    void logAssert(const char* text) const;

    HuxInterface* m_app = nullptr;
    ArchivePlayerInterface* m_player = nullptr;
    QLabel* m_nameLabel = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_cashierName = nullptr;
    QToolButton* m_headerButton = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_product = nullptr;
    QLabel* m_cashier = nullptr;
    QToolButton* m_imageType = nullptr;
    int m_timerId = -1;
    int m_cursor = 0;
    int m_posNumber = 0;
    qint64 m_pendingSeek = 0;
    // The player's time of the last event query; the end of the recording is asked again only once
    // the player has moved past it.
    qint64 m_lastQueryTime = 0;
    QString m_device;
    std::unique_ptr<QCoreCallback> m_eventCallback;
    std::unique_ptr<QCoreCallback> m_cashierCallback;
    QPosImagesClient* m_images = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfPosGetNextEvents* m_query = nullptr;
    IfPosCashiersQuery* m_cashierQuery = nullptr;
    QHash<qint64, QString> m_cashierNames;
    GlobalSettingsInterface* m_settings = nullptr;
    QPosReceiptRows::Critical m_critical;
};
