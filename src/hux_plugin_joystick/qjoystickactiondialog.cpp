#include "qjoystickactiondialog.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

QJoystickActionDialog::QJoystickActionDialog(QWidget* parent, HuxInterface* app, int flags, const QString& current)
    : QDialog(parent, Qt::Tool)
    , m_app(app)
    , m_flags(flags)
{
    setWindowTitle(QStringLiteral("Dialog"));
    resize(324, 692);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* label = new QLabel(tr("Double click to select an action"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    m_tree = new QXmlTreeWidget(this, app ? app->icons() : nullptr);
    m_tree->setObjectName(QStringLiteral("actionTreeWidget"));
    m_tree->headerItem()->setText(0, QStringLiteral("1"));
    m_tree->header()->setVisible(false);
    m_tree->setAlternatingRowColors(true);
    m_tree->setUniformRowHeights(true);
    layout->addWidget(m_tree);

    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (ActionManagerInterface* actions = app ? app->actions() : nullptr) {
        actions->listActions(root, QString(), unsigned(flags));
        // Buttons: the virtual keys first, then the general actions.
        if (flags == 16)
            actions->listActions(root, QString(), 1);
    }
    QDomElement none = document.createElement(QStringLiteral("item"));
    none.setAttribute(QStringLiteral("object"), QStringLiteral("none"));
    none.setAttribute(QStringLiteral("text"), tr("None"));
    root.insertBefore(none, root.firstChild());
    m_tree->setContent(root, false);
    m_tree->collapseAll();
    m_tree->resizeColumnToContents(0);
    m_tree->setRootIsDecorated(true);
    QTreeWidgetItem* item = current.isEmpty() ? nullptr : m_tree->findItem(current);
    if (item)
        m_tree->setCurrentItem(item);
    else if (QTreeWidgetItem* category = m_tree->topLevelItem(1))
        category->setExpanded(true);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i, int) { itemSelected(i); });
}

void QJoystickActionDialog::itemSelected(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString object = item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item)->object() : QString();
    if (object.isEmpty())
        return; // a category
    m_selected = object == QLatin1String("none") ? QString() : object;
    accept();
}
