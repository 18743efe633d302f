#include "archive/qhuxarchiveplayerview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "archive/qarchivecalendardialog.h"
#include "ifapp.h"
#include "archive/qarchmapwidget.h"
#include "qassert.h"
#include "archive/qexportavidialog.h"
#include "qgenericviewfactory.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtGui/QCursor>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

namespace {

const int kSpeeds[] = { 2, 4, 8, 16, 32, 64, 128 };
const char* const kSpeedTexts[] = { "0.1x", "0.2x", "0.5x", "1x", "2x", "4x", "8x" };
constexpr qint64 kDay = 86400000;

// The extend button's tool tip: what it does, and the mouse controls of the time bar and the video.
QString extendHelp()
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("QHuxArchivePlayerView", text); };
    const auto heading = [](const QString& text) {
        return QStringLiteral("<tr><td colspan=2 bgcolor=lightgray>") + text + QStringLiteral("</td></tr>");
    };
    const auto row = [](const QString& what, const QString& does) {
        return QStringLiteral("<tr><td>") + what + QStringLiteral("</td><td>") + does + QStringLiteral("</td></tr>");
    };
    return QStringLiteral("<html><body><p>") + tr("Extend time scale range")
        + QStringLiteral("</p><table border=0 cellpadding=5>")
        + heading(tr("Additional mouse controls - Mouse over time scale :"))
        + row(tr("Mouse wheel"), tr("Zoom in/out time range"))
        + row(tr("Left mouse button &amp; move"), tr("Select time range"))
        + row(tr("Right mouse button &amp; move"), tr("Shift time range"))
        + heading(tr("Additional mouse controls - Mouse over video :"))
        + row(tr("Mouse wheel"), tr("Shift cursor position when stopped<br>Change playback speed when playing"))
        + QStringLiteral("</table></body></html>");
}

} // namespace

QHuxArchivePlayerView::QHuxArchivePlayerView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    init(m_context.value(QStringLiteral("archnum"), -1).toInt());
}

QHuxArchivePlayerView::QHuxArchivePlayerView(HuxInterface* app, int playerNo, QWidget* parent)
    : QViewWidget(app, QStringLiteral("ArchPlayerView"), nullptr, nullptr,
          QContextData { { QStringLiteral("archnum"), playerNo } }, parent)
{
    init(playerNo);
}

ViewFactoryInterface* QHuxArchivePlayerView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QHuxArchivePlayerView>(root, flags);
}

void QHuxArchivePlayerView::init(int playerNo)
{
    HuxInterface* app = m_app;
    buildForm();
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    m_playerNo = playerNo;
    if (!Q_ASSERTL(m_playerNo >= 0)) {
        m_playerNo = 0;
        m_context.setValue(QStringLiteral("archnum"), 0);
    }
    if (archive && m_playerNo >= archive->playerCount()) {
        m_playerNo = 0;
        m_context.setValue(QStringLiteral("archnum"), 0);
    }
    m_player = archive ? archive->player(m_playerNo) : nullptr;
    QObject* playerObject = archive ? archive->playerObject(m_playerNo) : nullptr;
    IfApp* core = app ? app->core() : nullptr;
    mapWidget->setup(app, core ? core->devices() : nullptr, core ? core->objects() : nullptr,
        dynamic_cast<QObject*>(archive), m_playerNo);
    connect(mapWidget, &QArchMapFullWidget::showMessage, this, &QHuxArchivePlayerView::showMessage);
    if (playerObject)
        connect(playerObject, SIGNAL(stateChanged()), this, SLOT(playerStateChanged()));
    connect(playFastBackButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::playFastBack);
    connect(playFastForwButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::playFastForw);
    connect(playBackButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::playBack);
    connect(playForwButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::playForw);
    connect(stepForwButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::stepForw);
    connect(stepBackButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::stepBack);
    connect(stopButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::stop);
    connect(extendMapRangeButtonWidget, &QToolButton::clicked, this, &QHuxArchivePlayerView::extendMapRangeButton);
    connect(showAllDayButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::showAllDay);
    connect(calendarButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::showCalendar);
    connect(menuButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::showMenu);
    connect(prevButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::showPrevious);
    connect(nextButton, &QToolButton::clicked, this, &QHuxArchivePlayerView::showNext);
    connect(playbackSpeedSlider, &QSlider::valueChanged, this, &QHuxArchivePlayerView::setPlaybackSpeed);
    updateButtons();
    updatePlaybackSpeed();
}

QHuxArchivePlayerView::~QHuxArchivePlayerView() = default;


QToolButton* QHuxArchivePlayerView::button(const char* name, const char* icon, const QString& toolTip, const QString& text)
{
    auto* b = new QToolButton(archiveControlsWidget);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".png")));
    b->setToolTip(toolTip);
    b->setText(text);
    return b;
}

void QHuxArchivePlayerView::buildForm()
{
    setWindowTitle(tr("Archive Player"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);
    mapWidget = new QArchMapFullWidget(this);
    mapWidget->setObjectName(QStringLiteral("mapWidget"));
    mapWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    vertical->addWidget(mapWidget, 1);
    archiveControlsWidget = new QWidget(this);
    archiveControlsWidget->setObjectName(QStringLiteral("archiveControlsWidget"));
    archiveControlsWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    vertical->addWidget(archiveControlsWidget);

    auto* row = new QHBoxLayout(archiveControlsWidget);
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setSpacing(5);
    row->setContentsMargins(5, 3, 5, 3);
    archiveMessageLabel = new QLabel(archiveControlsWidget);
    archiveMessageLabel->setObjectName(QStringLiteral("archiveMessageLabel"));
    archiveMessageLabel->setFixedWidth(150);
    archiveMessageLabel->setTextFormat(Qt::PlainText);
    archiveMessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    archiveMessageLabel->setWordWrap(true);
    archiveMessageLabel->setToolTip(tr("Current cursor position"));
    row->addWidget(archiveMessageLabel);
    row->addStretch(1);

    auto* steps = new QHBoxLayout;
    steps->setObjectName(QStringLiteral("horizontalLayout_2"));
    steps->setSpacing(3);
    stepBackButton = button("stepBackButton", "step_back", tr("Step Back"), tr("Step back"));
    stepForwButton = button("stepForwButton", "step_forward", tr("Step Forward"), tr("Step Forward"));
    steps->addWidget(stepBackButton);
    steps->addWidget(stepForwButton);
    row->addLayout(steps);

    auto* plays = new QHBoxLayout;
    plays->setObjectName(QStringLiteral("horizontalLayout"));
    plays->setSpacing(3);
    playFastBackButton = button("playFastBackButton", "play_fast_back", tr("Rewind"), tr("Play Fast Back"));
    playBackButton = button("playBackButton", "play_back", tr("Play Back"), tr("Play Back"));
    stopButton = button("stopButton", "stop", tr("Stop"), tr("Stop"));
    playForwButton = button("playForwButton", "play", tr("Play "), tr("Play Forward"));
    playFastForwButton = button("playFastForwButton", "play_fast_forw", tr("Fast Play"), tr("Play Fast Forward"));
    for (QToolButton* b : { playFastBackButton, playBackButton, stopButton, playForwButton, playFastForwButton }) {
        b->setIconSize(QSize(32, 32));
        plays->addWidget(b);
    }
    row->addLayout(plays);
    row->addStretch(1);

    auto* speed = new QHBoxLayout;
    speed->setObjectName(QStringLiteral("horizontalLayout_6"));
    speed->setSpacing(0);
    playbackSpeedSlider = new QSlider(Qt::Horizontal, archiveControlsWidget);
    playbackSpeedSlider->setObjectName(QStringLiteral("playbackSpeedSlider"));
    playbackSpeedSlider->setRange(0, 6);
    playbackSpeedSlider->setPageStep(1);
    playbackSpeedSlider->setValue(3);
    playbackSpeedSlider->setTickPosition(QSlider::NoTicks);
    playbackSpeedSlider->setToolTip(tr("Playback speed"));
    playbackSpeedLabel = new QLabel(QStringLiteral("1x"), archiveControlsWidget);
    playbackSpeedLabel->setObjectName(QStringLiteral("playbackSpeedLabel"));
    playbackSpeedLabel->setMinimumWidth(25);
    playbackSpeedLabel->setAlignment(Qt::AlignCenter);
    playbackSpeedLabel->setIndent(2);
    speed->addWidget(playbackSpeedSlider);
    speed->addWidget(playbackSpeedLabel);
    row->addLayout(speed);

    auto* day = new QHBoxLayout;
    day->setObjectName(QStringLiteral("horizontalLayout_4"));
    day->setSpacing(10);
    showAllDayButton = button("showAllDayButton", "day", tr("Show all day"), tr("Show all day"));
    calendarButton = button("calendarButton", "calendar", tr("Show calendar"), QString());
    day->addWidget(showAllDayButton);
    day->addWidget(calendarButton);
    row->addLayout(day);

    const auto separator = [&](const char* name) {
        auto* line = new QFrame(archiveControlsWidget);
        line->setObjectName(QLatin1String(name));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Plain);
        line->setLineWidth(2);
        row->addWidget(line);
    };
    separator("separator");
    auto* range = new QHBoxLayout;
    range->setObjectName(QStringLiteral("horizontalLayout_5"));
    range->setSpacing(0);
    prevButton = button("prevButton", "panel_resize_left", tr("Move backward"), tr("Prevous day"));
    extendMapRangeButtonWidget = button("extendMapRangeButton", "extend", extendHelp(), QString());
    nextButton = button("nextButton", "panel_resize_right", tr("Move forward"), tr("Next day"));
    range->addWidget(prevButton);
    range->addWidget(extendMapRangeButtonWidget);
    range->addWidget(nextButton);
    row->addLayout(range);
    separator("separator_2");
    auto* menu = new QHBoxLayout;
    menu->setObjectName(QStringLiteral("horizontalLayout_7"));
    menu->setSpacing(6);
    menuButton = button("menuButton", "menu", tr("Menu"), QStringLiteral("..."));
    menu->addWidget(menuButton);
    row->addLayout(menu);

    setTabOrder(stepBackButton, stepForwButton);
    setTabOrder(stepForwButton, playFastBackButton);
    setTabOrder(playFastBackButton, playBackButton);
    setTabOrder(playBackButton, stopButton);
    setTabOrder(stopButton, playForwButton);
    setTabOrder(playForwButton, playFastForwButton);
    setTabOrder(playFastForwButton, playbackSpeedSlider);
    setTabOrder(playbackSpeedSlider, showAllDayButton);
    setTabOrder(showAllDayButton, calendarButton);
    setTabOrder(calendarButton, prevButton);
    setTabOrder(prevButton, extendMapRangeButtonWidget);
    setTabOrder(extendMapRangeButtonWidget, nextButton);
}

int QHuxArchivePlayerView::speedForPosition(int position)
{
    return position >= 0 && position < 7 ? kSpeeds[position] : 0;
}

int QHuxArchivePlayerView::positionForSpeed(int speed)
{
    for (int i = 0; i < 7; ++i)
        if (kSpeeds[i] == speed)
            return i;
    return -1;
}

QString QHuxArchivePlayerView::speedText(int speed)
{
    const int position = positionForSpeed(speed);
    return position < 0 ? QString() : QLatin1String(kSpeedTexts[position]);
}

void QHuxArchivePlayerView::stepForw() { if (m_player) m_player->stepForw(); }
void QHuxArchivePlayerView::stepBack() { if (m_player) m_player->stepBack(); }
void QHuxArchivePlayerView::playForw() { if (m_player) m_player->playForw(); }
void QHuxArchivePlayerView::playFastForw() { if (m_player) m_player->fastPlayForw(); }
void QHuxArchivePlayerView::playFastBack() { if (m_player) m_player->fastPlayBack(); }
void QHuxArchivePlayerView::playBack() { if (m_player) m_player->playBack(); }
void QHuxArchivePlayerView::stop() { if (m_player) m_player->stop(); }

void QHuxArchivePlayerView::playerStateChanged()
{
    updateButtons();
    updatePlaybackSpeed();
}

void QHuxArchivePlayerView::updateButtons()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return;
    const struct {
        QToolButton* button;
        const char* icon;
        ArchivePlayerInterface::State state;
    } table[] = {
        { playBackButton, "play_back", ArchivePlayerInterface::PlayBack },
        { playForwButton, "play_forw", ArchivePlayerInterface::PlayForw },
        { playFastForwButton, "play_fast_forw", ArchivePlayerInterface::FastPlayForw },
        { playFastBackButton, "play_fast_back", ArchivePlayerInterface::FastPlayBack },
        { stepBackButton, "step_back", ArchivePlayerInterface::StepBack },
        { stepForwButton, "step_forward", ArchivePlayerInterface::StepForw },
        { stopButton, "stop", ArchivePlayerInterface::Stopped },
    };
    const ArchivePlayerInterface::State state = m_player ? m_player->state() : ArchivePlayerInterface::Error;
    for (const auto& row : table)
        row.button->setIcon(icons->icon(QLatin1String(row.icon), row.state == state ? 1 : 0, 0));
}

void QHuxArchivePlayerView::updatePlaybackSpeed()
{
    if (!m_player)
        return;
    const int speed = m_player->playbackSpeed();
    const int position = positionForSpeed(speed);
    if (position < 0)
        return;
    playbackSpeedSlider->setValue(position);
    playbackSpeedLabel->setText(speedText(speed));
}

void QHuxArchivePlayerView::setPlaybackSpeed(int position)
{
    const int speed = speedForPosition(position);
    if (m_player && speed)
        m_player->setPlaybackSpeed(speed);
}

void QHuxArchivePlayerView::extendMapRangeButton()
{
    if (!m_player)
        return;
    const qint64 start = m_player->mapBegin();
    const qint64 end = m_player->mapEnd();
    const qint64 w = (end - start) / 5;
    if (w != 0)
        m_player->setMapRange(start - w, end + w);
}

void QHuxArchivePlayerView::showAllDay()
{
    if (!m_player)
        return;
    // Local midnight of today, plain epoch times (no local-to-UTC reinterpretation).
    const qint64 start = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    m_player->setMapRange(start, start + kDay);
}

void QHuxArchivePlayerView::showPrevious()
{
    if (!m_player)
        return;
    const qint64 start = m_player->mapBegin();
    const qint64 end = m_player->mapEnd();
    const qint64 q = (end - start) / 4;
    m_player->setMapRange(start - q, end - q);
}

void QHuxArchivePlayerView::showNext()
{
    if (!m_player)
        return;
    const qint64 start = m_player->mapBegin();
    const qint64 end = m_player->mapEnd();
    const qint64 q = (end - start) / 4;
    m_player->setMapRange(start + q, end + q);
}

void QHuxArchivePlayerView::showMessage(const QString& message) { archiveMessageLabel->setText(message); }

void QHuxArchivePlayerView::exportAvi()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    if (!m_player || !current || current->videoChannel().isEmpty()) {
        QHuxUtils::showMessage(
            QMessageBox::Warning, this, tr("Warning!"), tr("Current camera is not set!"), QMessageBox::Ok);
        return;
    }
    m_player->stop();
    if (!m_exportDialog)
        m_exportDialog = new QExportAviDialog(m_app, m_player, this);
    m_exportDialog->prepare(current->videoChannel());
}

void QHuxArchivePlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    auto* layout = qobject_cast<QBoxLayout*>(archiveControlsWidget->layout());
    if (!m_vertical && width() < height()) {
        mapWidget->setOrientation(Qt::Vertical);
        if (Q_VERIFY(layout))
            layout->setDirection(QBoxLayout::TopToBottom);
        m_vertical = true;
    } else if (m_vertical && height() < width()) {
        mapWidget->setOrientation(Qt::Horizontal);
        if (Q_VERIFY(layout))
            layout->setDirection(QBoxLayout::LeftToRight);
        m_vertical = false;
    }
}

void QHuxArchivePlayerView::showCalendar()
{
    QArchiveCalendarDialog dialog;
    if (!m_player)
        return;
    dialog.setDateRange(m_player->minTime(), m_player->maxTime());
    dialog.setRange(m_player->mapBegin(), m_player->mapEnd());
    m_player->stop();
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted && dialog.startTime() != 0
        && dialog.endTime() != 0)
        m_player->setMapRange(dialog.startTime(), dialog.endTime());
}

void QHuxArchivePlayerView::goTo()
{
    QArchiveDateTimeDialog dialog(this);
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted && m_player)
        m_player->seek(QArchiveDateTimeDialog::lastTime);
}

void QHuxArchivePlayerView::setBookmarksVisible(bool visible)
{
    if (QArchMapBarWidget* bar = mapWidget->barWidget())
        bar->setBookmarksVisible(visible);
}

void QHuxArchivePlayerView::setEventsVisible(bool visible)
{
    if (QArchMapBarWidget* bar = mapWidget->barWidget())
        bar->setEventsVisible(visible);
}

void QHuxArchivePlayerView::openView(const QString& name, QPointer<QWidget>& window)
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!views || !views->hasFactory(name))
        return;
    if (!window) {
        window = views->createView(this, name, nullptr, nullptr, m_context.data());
        if (!window)
            return;
        window->setWindowFlags(window->windowFlags() | Qt::Window);
        window->setWindowTitle(views->viewText(name));
        // Over the player's window that opened it, not at the screen's corner over the side panel.
        QHuxUtils::centreOn(window, this);
    }
    window->showNormal();
    window->activateWindow();
    window->raise();
}

void QHuxArchivePlayerView::browseBookmarks() { openView(QStringLiteral("BookmarkBrowser"), m_bookmarkBrowser); }

void QHuxArchivePlayerView::motionSearch() { openView(QStringLiteral("MotionSearchView"), m_motionSearch); }

void QHuxArchivePlayerView::fillMenu(QMenu* menu)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    const auto icon = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name), 0, 0) : QIcon(); };
    menu->addAction(icon("go_to"), tr("Go to position..."), this, &QHuxArchivePlayerView::goTo);
    menu->addAction(icon("export_avi"), tr("Export avi..."), this, &QHuxArchivePlayerView::exportAvi);
    if (views && views->hasFactory(QStringLiteral("BookmarkBrowser")))
        menu->addAction(icon("bookmark"), tr("Search bookmarks..."), this, &QHuxArchivePlayerView::browseBookmarks);
    if (views && views->hasFactory(QStringLiteral("MotionSearchView")))
        menu->addAction(icon("motion"), tr("Motion search..."), this, &QHuxArchivePlayerView::motionSearch);
    menu->addSeparator();
    QAction* bookmarks = menu->addAction(tr("Show bookmarks..."));
    bookmarks->setCheckable(true);
    bookmarks->setChecked(mapWidget->bookmarksVisible());
    connect(bookmarks, &QAction::toggled, this, &QHuxArchivePlayerView::setBookmarksVisible);
    QAction* events = menu->addAction(tr("Show search results..."));
    events->setCheckable(true);
    events->setChecked(mapWidget->eventsVisible());
    connect(events, &QAction::toggled, this, &QHuxArchivePlayerView::setEventsVisible);
}

void QHuxArchivePlayerView::showMenu()
{
    QMenu menu;
    fillMenu(&menu);
    QModalLoops::execMenu(&menu, QCursor::pos());
}
