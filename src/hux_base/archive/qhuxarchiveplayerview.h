#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QPointer>

class ArchivePlayerInterface;
class HuxInterface;
class QArchMapFullWidget;
class QBoxLayout;
class QExportAviDialog;
class QMenu;
class ViewFactoryInterface;
class QLabel;
class QSlider;
class QToolButton;

// The archive control panel of one archive player (the view "ArchPlayerView"): the archive time
// bar above a row of playback controls (play, step, stop, fast play, speed slider) and buttons that
// move, extend or pick the time range. The player comes from the context's "archnum". Turns its
// controls and the time bar vertical when it is higher than wide.
class QHuxArchivePlayerView : public QViewWidget
{
    Q_OBJECT

public:
    // "archnum" out of range falls back to player 0 and is written back into the view's context.
    QHuxArchivePlayerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    // The same view for one player number, without settings.
    QHuxArchivePlayerView(HuxInterface* app, int playerNo, QWidget* parent = nullptr);
    ~QHuxArchivePlayerView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    QArchMapFullWidget* timeBar() const { return mapWidget; }
    QWidget* bookmarkBrowser() const { return m_bookmarkBrowser; }
    QWidget* motionSearchWindow() const { return m_motionSearch; }
    // The menu of the menu button, as showMenu opens it.
    void fillMenu(QMenu* menu);

    int playerNo() const { return m_playerNo; }
    ArchivePlayerInterface* player() const { return m_player; }
    bool isVertical() const { return m_vertical; }
    QExportAviDialog* exportDialog() const { return m_exportDialog; }

    // The slider's positions as player speeds, and the label of each.
    static int speedForPosition(int position);
    static int positionForSpeed(int speed);
    static QString speedText(int speed);

public slots:
    void stepForw();
    void stepBack();
    void playForw();
    void playFastForw();
    void playFastBack();
    void playBack();
    void stop();
    void playerStateChanged();
    void updateButtons();
    void updatePlaybackSpeed();
    void showCalendar();
    void extendMapRangeButton();
    void showAllDay();
    void showNext();
    void showPrevious();
    void showMessage(const QString& message);
    void exportAvi();
    void setPlaybackSpeed(int position);
    void goTo();
    void setBookmarksVisible(bool visible);
    void setEventsVisible(bool visible);
    void browseBookmarks();
    void motionSearch();
    void showMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void init(int playerNo);
    void openView(const QString& name, QPointer<QWidget>& window);
    QToolButton* button(const char* name, const char* icon, const QString& toolTip, const QString& text);

    int m_playerNo = 0;
    ArchivePlayerInterface* m_player = nullptr;
    bool m_vertical = false;
    QExportAviDialog* m_exportDialog = nullptr;
    QPointer<QWidget> m_bookmarkBrowser;
    QPointer<QWidget> m_motionSearch;

public:
    // The form, for the tests.
    QArchMapFullWidget* mapWidget = nullptr;
    QWidget* archiveControlsWidget = nullptr;
    QLabel* archiveMessageLabel = nullptr;
    QToolButton* stepBackButton = nullptr;
    QToolButton* stepForwButton = nullptr;
    QToolButton* playFastBackButton = nullptr;
    QToolButton* playBackButton = nullptr;
    QToolButton* stopButton = nullptr;
    QToolButton* playForwButton = nullptr;
    QToolButton* playFastForwButton = nullptr;
    QSlider* playbackSpeedSlider = nullptr;
    QLabel* playbackSpeedLabel = nullptr;
    QToolButton* showAllDayButton = nullptr;
    QToolButton* calendarButton = nullptr;
    QToolButton* menuButton = nullptr;
    QToolButton* prevButton = nullptr;
    QToolButton* extendMapRangeButtonWidget = nullptr;
    QToolButton* nextButton = nullptr;
};
