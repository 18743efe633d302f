#include "app/qsettingsnotice.h"

#include "qhuxutils.h"
#include "app/qsettingswrites.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace {
// Reached on the GUI thread only: the notice that is installed now.
QSettingsNotice* g_current = nullptr;
} // namespace

QSettingsNotice::QSettingsNotice(QObject* parent)
    : QObject(parent)
{
    g_current = this;
    // The application object outlives every notice; a notice gone meanwhile shows nothing.
    QSettingsWrites::setFailureNotice(
        [](const QString& text) {
            QMetaObject::invokeMethod(
                qApp, [text] {
                    if (g_current)
                        g_current->show(text);
                },
                Qt::QueuedConnection);
        },
        [](const QString& told, const QString& text) {
            QMetaObject::invokeMethod(
                qApp, [told, text] {
                    if (g_current)
                        g_current->showFurther(told, text);
                },
                Qt::QueuedConnection);
        });
}

QSettingsNotice::~QSettingsNotice()
{
    QSettingsWrites::setFailureNotice({});
    if (g_current == this)
        g_current = nullptr;
    for (const QPointer<QMessageBox>& box : qAsConst(m_boxes))
        delete box.data();
}

QList<QMessageBox*> QSettingsNotice::boxes() const
{
    QList<QMessageBox*> open;
    for (const QPointer<QMessageBox>& box : m_boxes) {
        if (box)
            open << box.data();
    }
    return open;
}

void QSettingsNotice::end()
{
    m_ended = true;
    for (const QPointer<QMessageBox>& box : qAsConst(m_boxes)) {
        if (box)
            box->close();
    }
}

void QSettingsNotice::show(const QString& text)
{
    if (m_ended)
        return;
    m_shown << text;
    m_told << text;
    // Without a parent: a window that closes meanwhile does not take the notice with it.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Settings not saved"), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("settingsNotSavedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Over the windows that come later (a start's main window), in the lower right corner of the
    // operator's screen: a box in the middle would lie over the dialog that says why it refused
    // (the profile editor's), one at the top over the window's buttons.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QWidget* over = QApplication::activeWindow();
    QHuxUtils::placeOnScreenOf(box, over);
    box->adjustSize();
    const QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        box->move(room.right() - box->frameGeometry().width() - 16, room.bottom() - box->frameGeometry().height() - 48);
    }
    m_boxes << box;
    box->show();
}

void QSettingsNotice::showFurther(const QString& told, const QString& text)
{
    const int at = m_told.indexOf(told);
    if (m_ended || at < 0)
        return;
    m_shown[at] = text;
    // A box the operator closed stays closed: the cause was told once.
    if (QMessageBox* box = m_boxes.value(at).data()) {
        box->setText(text);
        box->adjustSize();
    }
}
