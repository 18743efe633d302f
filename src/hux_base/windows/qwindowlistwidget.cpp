#include "windows/qwindowlistwidget.h"
#include "dialogs/qmodalloops.h"

#include "qassert.h"
#include "windows/qmainapplicationwindow.h"
#include "windows/qwindowsettingsdialog.h"
#include "dialogs/qmodalprompts.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

namespace {

int primaryScreenIndex()
{
    const int index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    return index < 0 || index >= QMainApplicationWindow::screens().count() ? 0 : index;
}

} // namespace

QWindowListWidget::QWindowListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setAlternatingRowColors(true);
    connect(this, &QListWidget::itemClicked, this, &QWindowListWidget::showMonitor);
}

void QWindowListWidget::setWindows(const QWindowSettingsList& windows)
{
    m_windows = windows;
    const int screens = QMainApplicationWindow::screens().count();
    if (m_windows.count() < screens)
        setWindowCount(screens);
    refresh();
}

QWindowSettingsList QWindowListWidget::windows()
{
    takeOverEdits();
    return m_windows;
}

int QWindowListWidget::minimumWindowCount() const { return QMainApplicationWindow::screens().count(); }

void QWindowListWidget::setWindowCount(int n)
{
    m_windows.setWindowCount(n, QMainApplicationWindow::screens().count(), primaryScreenIndex());
}

void QWindowListWidget::refresh()
{
    const int current = currentRow();
    clear();
    for (int i = 0; i < m_windows.count(); ++i) {
        auto* row = new QListWidgetItem(m_windows.at(i).title, this);
        row->setCheckState(m_windows.at(i).enabled ? Qt::Checked : Qt::Unchecked);
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    }
    setCurrentRow(current);
}

void QWindowListWidget::takeOverEdits()
{
    if (!Q_ASSERTL(count() == m_windows.count()))
        return;
    for (int i = 0; i < count(); ++i) {
        m_windows[i].title = item(i)->text();
        m_windows[i].enabled = item(i)->checkState() == Qt::Checked;
    }
}

void QWindowListWidget::contextMenuEvent(QContextMenuEvent* event)
{
    takeOverEdits();
    QMenu menu(this);
    QAction* count = menu.addAction(tr("Change number of available windows ..."));
    QAction* properties = menu.addAction(tr("Window properties ..."));
    QAction* chosen = QModalLoops::execMenu(&menu, event->globalPos());
    if (chosen == count)
        changeWindowCount();
    else if (chosen == properties)
        editWindowProperties();
}

void QWindowListWidget::changeWindowCount()
{
    takeOverEdits();
    const int n = askWindowCount(m_windows.count(), minimumWindowCount(), MaximumWindowCount);
    setWindowCount(n);
    refresh();
}

void QWindowListWidget::editWindowProperties()
{
    const int row = currentRow();
    if (row < 0 || row >= m_windows.count())
        return;
    takeOverEdits();
    QWindowSettings edited = m_windows.at(row);
    if (askWindowSettings(edited)) {
        m_windows[row] = edited;
        refresh();
    }
}

int QWindowListWidget::askWindowCount(int value, int minimum, int maximum)
{
    bool ok = false;
    const int n = QModalPrompts::getInt(this, tr("Hux wizard"), tr("Enter number of windows :"), value, minimum, maximum, 1, &ok);
    return ok ? n : value;
}

bool QWindowListWidget::askWindowSettings(QWindowSettings& settings)
{
    QWindowSettingsDialog dialog(settings, this);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return false;
    settings = dialog.windowSettings();
    return true;
}

QPoint QWindowListWidget::monitorTipPosition(int monitor)
{
    const QVector<QScreenArea> screens = QMainApplicationWindow::screens();
    if (monitor < 0 || monitor >= screens.count())
        return QPoint();
    return screens.at(monitor).geometry.center();
}

void QWindowListWidget::showMonitor()
{
    const int row = currentRow();
    if (row < 0 || row >= m_windows.count())
        return;
    const int monitor = m_windows.at(row).monitor;
    QToolTip::showText(monitorTipPosition(monitor), tr("<H1>Monitor %1</H1>").arg(monitor + 1), this);
}
