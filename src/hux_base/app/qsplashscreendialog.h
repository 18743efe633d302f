#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

class DealerDataInterface;

// The branding's splash picture, frameless and centred on the primary screen; it accepts itself
// 100 ms after it is first painted.
class QSplashScreenDialog : public QDialog
{
    Q_OBJECT

public:
    QSplashScreenDialog(const QPixmap& picture, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QPixmap m_picture;
    int m_timer = 0;
};

// Shows the splash picture modally; an empty picture shows nothing (it would never be painted).
void showSplashScreen(DealerDataInterface* dealers);
