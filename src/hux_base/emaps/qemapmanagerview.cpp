#include "emaps/qemapmanagerview.h"

#include "interfaces/emapmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "qgenericviewfactory.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

namespace {

const QLatin1String kEmapPrefix("emap.");

} // namespace

QEmapManagerView::QEmapManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(6);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_tree = new QXmlTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->header()->setVisible(false);
    m_tree->setIconManager(app ? app->icons() : nullptr);
    m_layout->addWidget(m_tree);

    fillTree();
    m_tree->setSelectedObject(rootId());

    WindowManagerInterface* windows = app ? app->windows() : nullptr;
    m_windowName = m_context.value(QStringLiteral("window"), QString()).toString();
    // A panel placed without a window serves the current one (a state named "" shows nothing).
    if (m_windowName.isEmpty() && windows)
        m_windowName = windows->current();
    m_window = windows && !m_windowName.isEmpty() ? windows->windowState(m_windowName) : nullptr;

    if (auto* state = dynamic_cast<QObject*>(m_window)) {
        connect(state, SIGNAL(currentViewChanged(QString)), this, SLOT(onViewChanged(QString)));
        connect(m_tree, SIGNAL(itemLeftClicked(QString)), state, SLOT(setView(QString)));
    }
    if (auto* emaps = dynamic_cast<QObject*>(app ? app->emaps() : nullptr))
        connect(emaps, SIGNAL(emapTreeChanged()), this, SLOT(resetEmapTree()));
}

ViewFactoryInterface* QEmapManagerView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QEmapManagerView>(root, flags);
}

QString QEmapManagerView::rootId() const
{
    EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
    return emaps ? emaps->rootEmapId() : QStringLiteral("emap.root");
}

void QEmapManagerView::fillTree()
{
    EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
    const QDomElement root = emaps ? emaps->emapTree() : QDomElement();
    if (root.isNull())
        m_tree->clear();
    else
        m_tree->setContent(root, true);
    m_tree->expandAll();
}

void QEmapManagerView::resetEmapTree() { fillTree(); }

void QEmapManagerView::onViewChanged(const QString& view)
{
    if (view.startsWith(kEmapPrefix) && view != m_tree->selectedObject())
        m_tree->setSelectedObject(view);
}

void QEmapManagerView::showEvent(QShowEvent* event)
{
    m_previousView.clear();
    if (m_window) {
        const QString view = m_window->view();
        if (view.startsWith(kEmapPrefix)) {
            m_tree->setSelectedObject(view);
        } else {
            QString chosen = m_tree->selectedObject();
            if (chosen.isEmpty()) {
                chosen = rootId();
                m_tree->setSelectedObject(chosen);
            }
            m_previousView = view;
            m_window->setView(chosen);
        }
    }
    QViewWidget::showEvent(event);
}

void QEmapManagerView::hideEvent(QHideEvent* event)
{
    if (m_window && !m_previousView.isEmpty())
        m_window->setView(m_previousView);
    QViewWidget::hideEvent(event);
}
