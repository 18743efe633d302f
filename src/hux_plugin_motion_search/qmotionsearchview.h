#pragma once

#include "motionsearch/qmotionsearchmessages.h"
#include "interfaces/archiveinterface.h"
#include "qitemcontext.h"

#include <QtCore/QBitArray>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfMotionSearchGetState;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QCoreCallback;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QToolButton;
class QViewHelper;

namespace QViewHooks {
class Timer;
}

// "MotionSearchView": searches the recordings of the GUI's current camera for motion inside the
// detection mask over the archive player's range, polls the engine until the search ends, lists the
// events as thumbnails with their motion cells, marks them on the player's time line, follows the
// player's position and replays the events from a double-clicked one.
class QMotionSearchView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 2000;
    static constexpr int EventIntervalMs = 1000;
    static constexpr int SelectionStepMs = 500;
    static constexpr int TimeRole = Qt::UserRole; // 256: time1
    static constexpr int EndTimeRole = Qt::UserRole + 1; // 257: time2

    QMotionSearchView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QMotionSearchView() override;

    // Tests: the wall clock of the remaining-time estimate (ms since 1970); null restores it.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);

    // The request as the form gives it now (from, to, fastSearch, minInterval, sensitivity, mask).
    void fillSearchRequest(QMotionSearchStartReq& request) const;
    // Thumbnail with the motion cells drawn over it; a null image for an undecodable picture.
    static QImage resultPicture(const QByteArray& jpeg, const QMotionLevels& levels);

    QString searchId() const { return m_searchId; }
    QString currentChannel() const { return m_currentChannel; }
    QBitArray detectionMask() const { return m_detectionMask; }
    int sensitivity() const { return m_sensitivity; }
    ArchivePlayerInterface* player() const { return m_player; }
    bool hasProxy() const { return m_proxy != nullptr; }
    bool isPolling() const { return m_pollTimer != nullptr; }
    bool hasStateCommand() const { return m_stateCmd != nullptr; }

    QWidget* headerWidget() const { return m_header; }
    QWidget* progressWidget() const { return m_progress; }
    QToolButton* cameraButton() const { return m_cameraButton; }
    QLineEdit* cameraEdit() const { return m_cameraEdit; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QPushButton* maskButton() const { return m_maskButton; }
    QCheckBox* fastSearchBox() const { return m_fastSearch; }
    QPushButton* clearButton() const { return m_clearButton; }
    QPushButton* searchButton() const { return m_searchButton; }
    QLabel* progressLabel() const { return m_progressLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QListWidget* listWidget() const { return m_list; }
    QLabel* statusLabel() const { return m_status; }

public slots:
    void updateDetectionMask();
    void startSearch();
    void cancelSearch();
    void getSearchState();
    void archiveMapRangeChanged(qint64 begin, qint64 end);
    void listItemDoubleClicked(QListWidgetItem* item);
    void clearContents();
    void currEventChanged();
    void updateCurrentEvent();
    void currentVideoChannelChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void searchStateReceived();
    void addResults(const QList<QMotionSearchResult>& results);
    void addResultItem(const QMotionSearchResult& result);
    ArchivePlayerEvent makeResultEvent(const QMotionSearchResult& result) const;
    ArchivePlayerEvent makeErrorEvent(const QMotionSearchGetStateRes& response, const QString& text) const;
    QString archiveChannel(int camera) const;
    void selectItemsAt(qint64 time);
    void showIdle();
    void startPollTimer();
    void releaseStateCmd(bool cancel);
    void releaseDevice();
    void logWarning(const QString& text) const;
    int optionValue(const QString& key, int fallback) const;
    bool showNoCameraBox();

    HuxInterface* m_app = nullptr;
    QItemContext m_context;
    ArchivePlayerInterface* m_player = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfMotionSearchGetState* m_stateCmd = nullptr;
    IfDeviceInfo* m_currentDevice = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    std::unique_ptr<QViewHooks::Timer> m_pollTimer;
    std::unique_ptr<QViewHooks::Timer> m_eventTimer;
    QBitArray m_detectionMask;
    int m_sensitivity = 220;
    QViewHelper* m_helper = nullptr;
    int m_thumbnailCx = 160;
    int m_thumbnailCy = 120;
    qint64 m_lastSelectionTime = 0;
    qint64 m_searchStartTime = 0;
    QString m_searchId;
    QString m_currentChannel;
    int m_currentArchiveIndex = 0;

    QWidget* m_header = nullptr;
    QToolButton* m_cameraButton = nullptr;
    QLineEdit* m_cameraEdit = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_maskButton = nullptr;
    QCheckBox* m_fastSearch = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
};
