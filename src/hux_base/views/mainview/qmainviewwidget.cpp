#include "views/mainview/qmainviewwidget.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "qgenericviewfactory.h"
#include "views/mainview/qmainviewtabdialog.h"
#include "views/mainview/qmainviewtoolbar.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

QMainViewWidget::TabChooser& tabChooser()
{
    static QMainViewWidget::TabChooser chooser;
    return chooser;
}

const char* const TabsKey = "mainTabs";

} // namespace

QMainViewWidget::QMainViewWidget(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("MainViewWidget"));
    m_header = new QMainViewHeader(m_app,
        m_localSettings ? m_localSettings->subgroup(QStringLiteral("MainViewHeader")) : nullptr,
        m_globalSettings ? m_globalSettings->subgroup(QStringLiteral("MainViewHeader")) : nullptr, m_context.data(),
        this);
    m_header->toolBar()->setMainViewWidget(this);
    connect(m_header->tabBar(), &QTabBar::currentChanged, this, &QMainViewWidget::currentTabChanged);
    connect(m_header->tabBar(), &QTabBar::tabMoved, this, &QMainViewWidget::onTabMoved);
    connect(m_header->editButton(), &QToolButton::clicked, this, &QMainViewWidget::editTabs);
    loadSettings();
    if (auto* root = dynamic_cast<QObject*>(app)) {
        // Every mouse and drag move of the application, for the header's auto-hide.
        connect(root, SIGNAL(mouseMoved(QWidget*, QMouseEvent*)), this, SLOT(onMouseMoved(QWidget*, QMouseEvent*)));
        connect(root, SIGNAL(mouseDragMoved(QWidget*, QDragMoveEvent*)), this,
            SLOT(onMouseDragMoved(QWidget*, QDragMoveEvent*)));
    }
    connect(m_header, &QMainViewHeader::dockedChanged, this, &QMainViewWidget::onDockedChanged);
    updateWidgetsGeometry();
}

QMainViewWidget::~QMainViewWidget()
{
    // The views go before the header whose tab bar would report the changes.
    m_header->tabBar()->disconnect(this);
}

ViewFactoryInterface* QMainViewWidget::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QMainViewWidget>(root, flags);
}

void QMainViewWidget::setTabChooser(TabChooser chooser) { tabChooser() = std::move(chooser); }

QStringList QMainViewWidget::tabNames() const
{
    QStringList names;
    QTabBar* tabs = m_header->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->tabData(i).toString();
    return names;
}

int QMainViewWidget::currentTab() const { return m_header->tabBar()->currentIndex(); }

void QMainViewWidget::setCurrentTab(int index) { m_header->tabBar()->setCurrentIndex(index); }

void QMainViewWidget::setAutoShowPanels(bool show)
{
    m_autoShowPanels = show;
    for (const QPointer<QWidget>& view : m_views) {
        // Only main views with panels answer it.
        if (view && view->metaObject()->indexOfMethod("setAutoShowPanels(bool)") >= 0)
            QMetaObject::invokeMethod(view, "setAutoShowPanels", Q_ARG(bool, show));
    }
}

bool QMainViewWidget::isHeaderDocked() const { return m_header->isDocked(); }

void QMainViewWidget::setHeaderDocked(bool docked) { m_header->setDocked(docked); }

QList<QAction*> QMainViewWidget::currentViewActions() const
{
    const int index = currentTab();
    if (index < 0)
        return {};
    QWidget* view = m_views.value(m_header->tabBar()->tabData(index).toString());
    return view ? view->actions() : QList<QAction*>();
}

void QMainViewWidget::addTab(const QString& name)
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!views || !views->hasFactory(name))
        return;
    QString text = views->viewText(name);
    if (text.isEmpty())
        text = name;
    QTabBar* tabs = m_header->tabBar();
    const int index = tabs->addTab(text);
    tabs->setTabData(index, name);
    // The first tab became current before it had its data.
    if (tabs->count() == 1)
        showView(name);
}

void QMainViewWidget::addDefaultTabs()
{
    addTab(QStringLiteral("LiveView"));
    addTab(QStringLiteral("ArchView"));
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (connection && connection->isServerConnection())
        addTab(QStringLiteral("UserDvrView"));
    addTab(QStringLiteral("ConfigView"));
}

void QMainViewWidget::removeTab(const QString& name)
{
    QTabBar* tabs = m_header->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabData(i).toString() == name) {
            tabs->removeTab(i);
            break;
        }
    }
    if (QPointer<QWidget> view = m_views.take(name))
        delete view.data();
}

void QMainViewWidget::showView(const QString& name)
{
    if (!name.isEmpty() && !m_views.value(name) && m_app && m_app->views()) {
        LocalSettingsInterface* local = m_localSettings ? m_localSettings->subgroup(name) : nullptr;
        GlobalSettingsInterface* global = m_globalSettings ? m_globalSettings->subgroup(name) : nullptr;
        QWidget* view = m_app->views()->createView(this, name, local, global, m_context.data());
        if (view) {
            view->lower();
            m_views.insert(name, view);
            updateWidgetsGeometry();
            if (view->metaObject()->indexOfMethod("setAutoShowPanels(bool)") >= 0)
                QMetaObject::invokeMethod(view, "setAutoShowPanels", Q_ARG(bool, m_autoShowPanels));
        }
        // On failure the view manager dropped both groups; the next selection tries again.
    }
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (it.value())
            it.value()->setVisible(it.key() == name);
    }
}

void QMainViewWidget::applyTabChoice(const QStringList& checked)
{
    const QStringList current = tabNames();
    for (const QString& name : current) {
        if (!checked.contains(name))
            removeTab(name);
    }
    for (const QString& name : checked) {
        if (!current.contains(name))
            addTab(name);
    }
}

void QMainViewWidget::editTabs()
{
    const QStringList current = tabNames();
    QStringList checked;
    bool accepted = false;
    if (tabChooser()) {
        accepted = tabChooser()(current, &checked);
    } else {
        QMainViewTabDialog dialog(current, m_app, this);
        accepted = QModalLoops::execDialog(&dialog) == QDialog::Accepted;
        checked = dialog.views();
    }
    if (!accepted)
        return;
    applyTabChoice(checked);
    if (m_globalSettings)
        save(m_globalSettings);
}

void QMainViewWidget::currentTabChanged(int index)
{
    showView(index < 0 ? QString() : m_header->tabBar()->tabData(index).toString());
}

void QMainViewWidget::onTabMoved(int, int)
{
    if (m_globalSettings)
        save(m_globalSettings);
}

void QMainViewWidget::onDockedChanged()
{
    updateWidgetsGeometry();
    if (m_globalSettings)
        save(m_globalSettings);
}

void QMainViewWidget::updateWidgetsGeometry()
{
    const int h = m_header->maximumHeight();
    const bool docked = m_header->isDocked();
    const QRect viewRect = docked ? QRect(0, h, width(), height() - h) : QRect(0, 0, width(), height());
    for (const QPointer<QWidget>& view : m_views) {
        if (view)
            view->setGeometry(viewRect);
    }
    m_header->setHeaderGeometry(0, !docked && m_header->isHeaderHidden() ? -h : 0, width(), h);
    m_header->raise();
}

void QMainViewWidget::resizeEvent(QResizeEvent* e)
{
    QViewWidget::resizeEvent(e);
    updateWidgetsGeometry();
}

bool QMainViewWidget::ignored(QWidget* widget) const
{
    for (QObject* o = widget; o; o = o->parent()) {
        if (o->inherits("QMainViewPanel") || o->inherits("QMainViewHeader"))
            return true;
    }
    return false;
}

void QMainViewWidget::onMouseMoved(QWidget* widget, QMouseEvent* e)
{
    if (!e || e->buttons() != Qt::NoButton || ignored(widget))
        return;
    onMouseEvent(widget, e->pos());
}

void QMainViewWidget::onMouseDragMoved(QWidget* widget, QDragMoveEvent* e)
{
    if (!e || ignored(widget))
        return;
    onMouseEvent(widget, e->pos());
}

void QMainViewWidget::onMouseEvent(QWidget* widget, const QPoint& pos)
{
    if (!widget || m_header->isDocked())
        return;
    const QPoint global = widget->mapToGlobal(pos);
    if (m_header->isHeaderHidden()) {
        const QPoint corner = parentWidget() ? parentWidget()->mapToGlobal(this->pos() - QPoint(3, 3))
                                             : mapToGlobal(QPoint(-3, -3));
        if (QRect(corner, QSize(frameGeometry().width() + 6, 12)).contains(global))
            m_header->showHeader();
    } else if (!m_header->frameGeometry().contains(mapFromGlobal(global))) {
        QTimer::singleShot(1000, this, &QMainViewWidget::hideHeader);
    }
}

void QMainViewWidget::hideHeader()
{
    if (m_header->isHeaderHidden())
        return;
    const QRect grown(m_header->mapToGlobal(QPoint(0, 0)) - QPoint(3, 3),
        QSize(m_header->frameGeometry().width() + 6, m_header->frameGeometry().height() + 3));
    if (!grown.contains(QCursor::pos()))
        m_header->hideHeader();
}

bool QMainViewWidget::save(GlobalSettingsInterface* settings)
{
    if (!settings || !settings->lockForWrite())
        return false;
    settings->setValue(QString::fromLatin1(TabsKey), tabNames());
    return settings->commit();
}

void QMainViewWidget::load(GlobalSettingsInterface* settings)
{
    if (!settings)
        return;
    const QStringList names = settings->value(QString::fromLatin1(TabsKey), QStringList()).toStringList();
    settings->setValid();
    if (names.isEmpty()) {
        addDefaultTabs();
    } else {
        for (const QString& name : names)
            addTab(name);
    }
    QTabBar* tabs = m_header->tabBar();
    if (tabs->count() > 0)
        showView(tabs->tabData(0).toString());
}
