#include "app/qsplashscreendialog.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/dealerdatainterface.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QScreen>

QSplashScreenDialog::QSplashScreenDialog(const QPixmap& picture, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_picture(picture)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize();
    setGeometry(area.width() / 2 - m_picture.width() / 2, area.height() / 2 - m_picture.height() / 2,
        m_picture.width(), m_picture.height());
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

void QSplashScreenDialog::paintEvent(QPaintEvent* event)
{
    if (m_timer == 0)
        m_timer = startTimer(100);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), Qt::black);
    const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawPixmap(target, m_picture, m_picture.rect());
}

void QSplashScreenDialog::timerEvent(QTimerEvent* event)
{
    Q_UNUSED(event)
    if (m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
    accept();
}

void showSplashScreen(DealerDataInterface* dealers)
{
    if (!dealers)
        return;
    const QPixmap picture = dealers->splashScreen();
    if (picture.isNull())
        return;
    auto* dialog = new QSplashScreenDialog(picture, nullptr, Qt::WindowFlags());
    QModalLoops::execDialog(dialog);
    delete dialog;
}
