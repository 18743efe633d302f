#include "views/mainview/qmainviewpanelitem.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "windows/qcontroldialog.h"
#include "qcoreutils.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QMainViewPanelItem::Chooser& chooser()
{
    static QMainViewPanelItem::Chooser c;
    return c;
}

QMainViewPanelItem::Question& question()
{
    static QMainViewPanelItem::Question q;
    return q;
}

const char* const UuidsKey = "viewUuids";
const char* const TypesKey = "viewTypes";
const char* const TitlesKey = "viewTitles";
const char* const ContextsKey = "viewContexts";

QToolButton* smallButton(QWidget* parent, const char* objectName, const char* icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(12, 12));
    button->setAutoRaise(true);
    return button;
}

} // namespace

QPanelItemTabWidget::QPanelItemTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
}

void QPanelItemTabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    if (count() > 1 && tabBar()->isHidden())
        tabBar()->show();
}

void QPanelItemTabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    if (count() <= 1 && !tabBar()->isHidden())
        tabBar()->hide();
}

QMainViewPanelItem::QMainViewPanelItem(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, int orientation, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    setupUi();
    loadSettings();
    m_vertical = orientation != Qt::Horizontal;
    if (orientation == Qt::Horizontal) {
        m_tabs->setTabPosition(QTabWidget::West);
        m_horizontalToolBar->hide();
        m_shownToolBar = m_verticalToolBar;
    } else {
        m_tabs->setTabPosition(QTabWidget::South);
        m_verticalToolBar->hide();
        m_shownToolBar = m_horizontalToolBar;
    }
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    m_shownToolBar->setVisible(admin && admin->isLoggedIn());
    if (auto* object = dynamic_cast<QObject*>(admin))
        connect(object, SIGNAL(loginChanged(bool)), m_shownToolBar, SLOT(setVisible(bool)));
}

QSize QMainViewPanelItem::minimumSizeHint() const
{
    QSize size = QViewWidget::minimumSizeHint();
    size.setHeight(minimumHeightAt(width()));
    return size;
}

int QMainViewPanelItem::minimumHeightAt(int width) const
{
    const int least = QViewWidget::minimumSizeHint().height();
    const QWidget* view = m_vertical ? m_tabs->currentWidget() : nullptr;
    QLayout* layout = view ? view->layout() : nullptr;
    if (!layout || !layout->hasHeightForWidth() || view->width() <= 0)
        return least;
    // The view keeps its margins inside the item at another width.
    const int viewWidth = view->width() + width - this->width();
    if (viewWidth <= 0)
        return least;
    // The layout's own minimum counts a wrapping row as one line.
    const int wrapped = layout->minimumHeightForWidth(viewWidth);
    return least + qMax(0, wrapped - view->minimumSizeHint().height());
}

void QMainViewPanelItem::resizeEvent(QResizeEvent* event)
{
    QViewWidget::resizeEvent(event);
    // Another width wraps the view's rows anew: the splitter asks for the minimum again.
    if (m_vertical && event->oldSize().width() != event->size().width())
        updateGeometry();
}

void QMainViewPanelItem::setupUi()
{
    setObjectName(QStringLiteral("QMainViewPanelItem"));
    setWindowTitle(QStringLiteral("QMainViewPanelItem"));
    resize(488, 318);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    m_horizontalToolBar = new QWidget(this);
    m_horizontalToolBar->setObjectName(QStringLiteral("horizontalToolBar"));
    auto* horizontal = new QHBoxLayout(m_horizontalToolBar);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(1);
    horizontal->setContentsMargins(1, 1, 1, 1);
    m_horizontalAdd = smallButton(m_horizontalToolBar, "horizontalAddButton", ":/icons/add.png");
    m_horizontalAdd->setToolTip(tr("Add a new tab ..."));
    m_horizontalAdd->setText(tr("..."));
    m_horizontalClose = smallButton(m_horizontalToolBar, "horizontalCloseButton", ":/icons/delete.png");
    m_horizontalClose->setToolTip(tr("Close the current tab"));
    m_horizontalClose->setText(tr("Close"));
    horizontal->addWidget(m_horizontalAdd);
    horizontal->addWidget(m_horizontalClose);
    horizontal->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(m_horizontalToolBar, 0, 1);

    m_tabs = new QPanelItemTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->tabBar()->hide();
    grid->addWidget(m_tabs, 1, 1);

    m_verticalToolBar = new QWidget(this);
    m_verticalToolBar->setObjectName(QStringLiteral("verticalToolBar"));
    auto* vertical = new QVBoxLayout(m_verticalToolBar);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(1);
    vertical->setContentsMargins(1, 1, 1, 1);
    vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_verticalAdd = smallButton(m_verticalToolBar, "verticalAddButton", ":/icons/add.png");
    m_verticalAdd->setToolTip(tr("Add a new tab ..."));
    m_verticalAdd->setText(tr("..."));
    m_verticalClose = smallButton(m_verticalToolBar, "verticalCloseButton", ":/icons/delete.png");
    m_verticalClose->setToolTip(tr("Close the current tab"));
    m_verticalClose->setText(tr("..."));
    vertical->addWidget(m_verticalAdd);
    vertical->addWidget(m_verticalClose);
    grid->addWidget(m_verticalToolBar, 1, 2);

    for (QToolButton* add : { m_horizontalAdd, m_verticalAdd })
        connect(add, &QToolButton::released, this, &QMainViewPanelItem::onAddButton);
    for (QToolButton* close : { m_horizontalClose, m_verticalClose })
        connect(close, &QToolButton::released, this, &QMainViewPanelItem::onCloseButton);
}

void QMainViewPanelItem::setChooser(Chooser c) { chooser() = std::move(c); }

void QMainViewPanelItem::setQuestion(Question q) { question() = std::move(q); }

bool QMainViewPanelItem::ask(QWidget* parent, const QString& title, const QString& text)
{
    if (question())
        return question()(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, nullptr,
        Qt::Dialog | Qt::WindowStaysOnTopHint);
    QHuxUtils::placeOnScreenOf(&box, parent);
    return QModalLoops::execDialog(&box) == QMessageBox::Ok;
}

void QMainViewPanelItem::addView(
    const QString& type, const QString& title, const QString& uuid, const QContextData& context)
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    QItemContext merged(m_context.data());
    merged.setOverrides(context);
    QWidget* view = nullptr;
    if (views) {
        view = views->createView(m_tabs, type, m_localSettings ? m_localSettings->subgroup(uuid) : nullptr,
            m_globalSettings ? m_globalSettings->subgroup(uuid) : nullptr, merged.data());
    }
    Q_ASSERTL(view != NULL);
    if (view) {
        const int index = m_tabs->addTab(view, title.isEmpty() && views ? views->viewText(type) : title);
        QVariantHash data;
        data.insert(QStringLiteral("uuid"), uuid);
        data.insert(QStringLiteral("type"), type);
        data.insert(QStringLiteral("context"), QVariantHash(context));
        m_tabs->tabBar()->setTabData(index, data);
    }
    // While the stored tabs are rebuilt the group keeps what it holds.
    if (!m_loading && m_globalSettings)
        save(m_globalSettings);
}

bool QMainViewPanelItem::addViewFromDialog()
{
    QString type;
    QString title;
    QContextData params;
    bool accepted = false;
    if (chooser()) {
        accepted = chooser()(&type, &title, &params);
    } else {
        QControlDialog dialog(m_app, this, 1);
        accepted = QModalLoops::execDialog(&dialog) == QDialog::Accepted;
        if (accepted) {
            type = dialog.type();
            title = dialog.name();
            params = dialog.params();
        }
    }
    if (!accepted || type.isEmpty())
        return false;
    addView(type, title, createUniqueName(type), params);
    return true;
}

void QMainViewPanelItem::onAddButton() { addViewFromDialog(); }

void QMainViewPanelItem::onCloseButton()
{
    if (m_tabs->count() > 1) {
        if (!ask(this, tr("Remove tab"), tr("Are you sure you want to remove current tab?")))
            return;
        delete m_tabs->currentWidget();
        if (m_globalSettings)
            save(m_globalSettings);
        return;
    }
    emit removeRequested(m_name);
}

bool QMainViewPanelItem::save(GlobalSettingsInterface* settings)
{
    if (!settings || !settings->lockForWrite())
        return false;
    QStringList uuids, types, titles;
    QVariantList contexts;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QVariantHash data = m_tabs->tabBar()->tabData(i).toHash();
        uuids << data.value(QStringLiteral("uuid")).toString();
        types << data.value(QStringLiteral("type")).toString();
        contexts << data.value(QStringLiteral("context"));
        titles << m_tabs->tabText(i);
    }
    QHash<QString, QVariant> values;
    values.insert(QLatin1String(UuidsKey), uuids);
    values.insert(QLatin1String(TypesKey), types);
    values.insert(QLatin1String(TitlesKey), titles);
    values.insert(QLatin1String(ContextsKey), contexts);
    settings->setValues(values);
    return settings->commit();
}

void QMainViewPanelItem::load(GlobalSettingsInterface* settings)
{
    if (!settings)
        return;
    const QHash<QString, QVariant> values = settings->values();
    const QStringList uuids = values.value(QLatin1String(UuidsKey)).toStringList();
    const QStringList types = values.value(QLatin1String(TypesKey)).toStringList();
    const QStringList titles = values.value(QLatin1String(TitlesKey)).toStringList();
    const QVariantList contexts = values.value(QLatin1String(ContextsKey)).toList();
    // A reload after another reader's commit rebuilds the tabs instead of adding them twice.
    while (m_tabs->count() > 0)
        delete m_tabs->widget(0);
    m_loading = true;
    for (int i = 0; i < types.count(); ++i) {
        const QContextData context = i < contexts.count() ? QContextData(contexts.at(i).toHash()) : m_context.data();
        // Shorter title or uuid lists read as empty entries; a tab without uuid gets a fresh one.
        const QString uuid = i < uuids.count() && !uuids.at(i).isEmpty() ? uuids.at(i) : createUniqueName(types.at(i));
        addView(types.at(i), i < titles.count() ? titles.at(i) : QString(), uuid, context);
    }
    m_loading = false;
    settings->setValid();
}
