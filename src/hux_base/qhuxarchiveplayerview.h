#pragma once

#include <QtWidgets/QWidget>

class ArchivePlayerInterface;
class HuxInterface;
class QBoxLayout;
class QExportAviDialog;
class QLabel;
class QSlider;
class QToolButton;

// The archive control panel of one archive player: the time ruler above a row of playback
// controls (play, step, stop, fast play, speed slider) and buttons that move, extend or pick the
// time range. Turns its controls vertical when it is higher than wide.
class QHuxArchivePlayerView : public QWidget
{
    Q_OBJECT

public:
    // playerNo out of range falls back to player 0.
    QHuxArchivePlayerView(HuxInterface* app, int playerNo, QWidget* parent = nullptr);
    ~QHuxArchivePlayerView() override;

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
    void showMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    QToolButton* button(const char* name, const char* icon, const QString& toolTip, const QString& text);

    HuxInterface* m_app = nullptr;
    int m_playerNo = 0;
    ArchivePlayerInterface* m_player = nullptr;
    bool m_vertical = false;
    QExportAviDialog* m_exportDialog = nullptr;

public:
    // The form, for the tests.
    QWidget* mapWidget = nullptr;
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
