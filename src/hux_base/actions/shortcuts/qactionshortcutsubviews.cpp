#include "actions/shortcuts/qactionshortcutsubviews.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "actions/shortcuts/qactionshortcutdialog.h"
#include "actions/shortcuts/qactionshortcutmanager.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

QString keyText(int key) { return key ? QKeySequence(key).toString(QKeySequence::PortableText) : QString(); }

QActionShortcutManager* findManager(HuxInterface* app)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    return plugins ? qobject_cast<QActionShortcutManager*>(plugins->object(QStringLiteral("ShortcutsKeyboard"))) : nullptr;
}

QActionShortcuts* setOf(QActionShortcutManager* manager, int context)
{
    return manager ? qobject_cast<QActionShortcuts*>(manager->shortcutsObject(context)) : nullptr;
}

QString contextTitle(HuxInterface* app, int context)
{
    InputDeviceContextInterface* input = app ? app->input() : nullptr;
    return input ? input->contextTitle(InputContext(context)) : QString();
}

// Depth first: the children, then the item's own key text.
void fillShortcutTexts(QDomElement element, QActionShortcuts* set)
{
    for (QDomElement child = element.firstChildElement(QStringLiteral("item")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("item"))) {
        fillShortcutTexts(child, set);
        child.setAttribute(QStringLiteral("additionalText"), keyText(set->key(child.attribute(QStringLiteral("object")))));
    }
}

QPushButton* deleteButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("deletePushButton"));
    button->setIcon(QIcon(QStringLiteral(":/icons/delete.png")));
    return button;
}

} // namespace

QActionShortcutConfigSubView::QActionShortcutConfigSubView(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QActionShortcutConfigSubViewClass"));
    resize(986, 465);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(QCoreApplication::translate("QActionShortcutConfigSubViewClass", "Edit shortcuts for:"));
    row->addWidget(label);
    m_categoryComboBox = new QXmlComboBox(this);
    m_categoryComboBox->setObjectName(QStringLiteral("categoryComboBox"));
    row->addWidget(m_categoryComboBox);
    m_contextLabel = new QLabel(this);
    m_contextLabel->setObjectName(QStringLiteral("contextLabel"));
    row->addWidget(m_contextLabel);
    m_contextButton = new QToolButton(this);
    m_contextButton->setObjectName(QStringLiteral("contextButton"));
    m_contextButton->setAutoRaise(true);
    row->addWidget(m_contextButton);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);

    m_actionTreeWidget = new QXmlTreeWidget(this);
    m_actionTreeWidget->setObjectName(QStringLiteral("actionTreeWidget"));
    m_actionTreeWidget->setColumnCount(2);
    m_actionTreeWidget->setHeaderLabels({ QCoreApplication::translate("QActionShortcutConfigSubViewClass", "Available actions"),
        QCoreApplication::translate("QActionShortcutConfigSubViewClass", "Shortcut") });
    layout->addWidget(m_actionTreeWidget);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    m_descLabel = new QLabel(this);
    m_descLabel->setObjectName(QStringLiteral("descLabel"));
    m_descLabel->setText(QCoreApplication::translate("QActionShortcutConfigSubViewClass",
        "<html><head/><body><p><span style=\" font-size:8.25pt;\">To define a new shortcut, double click on the chosen "
        "action's 'Shortcut' field and enter your preferred key sequence.</span></p></body></html>"));
    bottom->addWidget(m_descLabel, 1);
    m_deletePushButton = deleteButton(this);
    bottom->addWidget(m_deletePushButton);
    layout->addLayout(bottom);
    setTabOrder(m_categoryComboBox, m_actionTreeWidget);
    setTabOrder(m_actionTreeWidget, m_deletePushButton);
}

QActionShortcutConfigSubView::~QActionShortcutConfigSubView()
{
    m_categoryComboBox->clearFocus();
    m_actionTreeWidget->clearFocus();
}

QActionShortcuts* QActionShortcutConfigSubView::set() const { return setOf(m_manager, m_context); }

void QActionShortcutConfigSubView::initialize(HuxInterface* app)
{
    m_app = app;
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    m_actionTreeWidget->setIconManager(icons);
    m_categoryComboBox->setIconManager(icons);
    m_manager = findManager(app);
    if (!m_manager) {
        setEnabled(false);
        return;
    }
    connect(m_categoryComboBox, QOverload<int>::of(&QComboBox::activated), this,
        QOverload<int>::of(&QActionShortcutConfigSubView::refreshShortcutTree));
    connect(m_manager, &QActionShortcutManager::shortcutsChanged, this,
        QOverload<>::of(&QActionShortcutConfigSubView::refreshShortcutTree));
    connect(m_actionTreeWidget, &QTreeWidget::itemDoubleClicked, this, &QActionShortcutConfigSubView::assignSequence);
    connect(m_deletePushButton, &QPushButton::pressed, this, &QActionShortcutConfigSubView::deleteShortcut);

    QDomDocument document;
    QDomElement categories = document.createElement(QStringLiteral("item"));
    document.appendChild(categories);
    if (ActionManagerInterface* actions = app->actions())
        actions->listCategories(categories);
    for (QDomElement child = categories.firstChildElement(QStringLiteral("item")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("item")))
        child.setAttribute(QStringLiteral("object"), child.attribute(QStringLiteral("category")));
    m_categoryComboBox->setContent(categories, false, false);
    m_categoryComboBox->setSelectedObject(m_categoryComboBox->objectAt(0));
}

void QActionShortcutConfigSubView::setContext(int context)
{
    m_context = context;
    if (context != 0 && m_app) {
        m_contextLabel->setText(tr("These shotcuts will only be enabled in %1 mode. To activate this mode click button ")
                                    .arg(contextTitle(m_app, context)));
        InputDeviceContextInterface* input = m_app->input();
        ActionManagerInterface* actions = m_app->actions();
        if (input && actions) {
            const QString name = QStringLiteral("InputDeviceContextChangeAction.") + input->contextName(InputContext(context));
            if (QAction* action = actions->createAction(this, name, QContextData()))
                m_contextButton->setDefaultAction(action);
        }
    }
    refreshShortcutTree(m_categoryComboBox->selectedObject());
}

void QActionShortcutConfigSubView::refreshShortcutTree(const QString& category)
{
    QDomDocument document;
    QDomElement items = document.createElement(QStringLiteral("item"));
    document.appendChild(items);
    if (ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr)
        actions->listActions(items, category, 1);
    if (QActionShortcuts* shortcuts = set())
        fillShortcutTexts(items, shortcuts);
    m_actionTreeWidget->setContent(items, false);
    m_actionTreeWidget->expandAll();
    m_actionTreeWidget->resizeColumnToContents(0);
}

void QActionShortcutConfigSubView::refreshShortcutTree(int index) { refreshShortcutTree(m_categoryComboBox->objectAt(index)); }

void QActionShortcutConfigSubView::refreshShortcutTree() { refreshShortcutTree(m_categoryComboBox->selectedObject()); }

void QActionShortcutConfigSubView::deleteShortcut()
{
    QActionShortcuts* shortcuts = set();
    if (!shortcuts)
        return;
    shortcuts->removeShortcut(shortcuts->key(m_actionTreeWidget->selectedObject()));
}

void QActionShortcutConfigSubView::assignSequence(QTreeWidgetItem* item, int column)
{
    QActionShortcuts* shortcuts = set();
    auto* xmlItem = item && item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item) : nullptr;
    if (!shortcuts || !xmlItem || xmlItem->object().isEmpty() || column != 1)
        return;
    const QString object = xmlItem->object();
    int key = 0;
    {
        QActionShortcutDialog dialog(m_app, this, Qt::WindowFlags());
        dialog.setText(item->text(0));
        dialog.setIcon(item->icon(0));
        if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
            return;
        key = dialog.capturedKey();
    }
    if (key == Qt::Key_Escape)
        return;
    const QString text = keyText(key);
    QString holder = shortcuts->actionName(key);
    if (QAction* made = shortcuts->action(key))
        holder = made->text();
    if (!holder.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Shortcut %1 already exists").arg(text),
            tr("This shortcut is already assigned for action \"%1\". If you continue, it will be replaced.").arg(holder),
            QMessageBox::Ok | QMessageBox::Cancel, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        QHuxUtils::placeOnScreenOf(&box, this);
        if (QModalLoops::execDialog(&box) != QMessageBox::Ok)
            return;
    }
    shortcuts->setShortcut(key, object);
}

void QActionShortcutConfigSubView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        deleteShortcut();
        return;
    }
    QWidget::keyPressEvent(event);
}

QActionShortcutUsedView::QActionShortcutUsedView(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QUsedShortcutViewClass"));
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("comboLabel"));
    label->setText(QCoreApplication::translate("QActionShortcutUsedViewClass", "Show assigned shortcuts for:"));
    row->addWidget(label);
    m_contextComboBox = new QComboBox(this);
    m_contextComboBox->setObjectName(QStringLiteral("contextComboBox"));
    row->addWidget(m_contextComboBox);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);
    m_shortcutTreeWidget = new QTreeWidget(this);
    m_shortcutTreeWidget->setObjectName(QStringLiteral("shortcutTreeWidget"));
    m_shortcutTreeWidget->setColumnCount(2);
    m_shortcutTreeWidget->setHeaderLabels({ QCoreApplication::translate("QActionShortcutUsedViewClass", "Shortcuts"),
        QCoreApplication::translate("QActionShortcutUsedViewClass", "Actions") });
    layout->addWidget(m_shortcutTreeWidget);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_deletePushButton = deleteButton(this);
    bottom->addWidget(m_deletePushButton);
    layout->addLayout(bottom);
    connect(m_deletePushButton, &QPushButton::clicked, this, QOverload<>::of(&QActionShortcutUsedView::deleteShortcut));
    setTabOrder(m_contextComboBox, m_shortcutTreeWidget);
    setTabOrder(m_shortcutTreeWidget, m_deletePushButton);
}

void QActionShortcutUsedView::initialize(HuxInterface* app)
{
    m_app = app;
    m_manager = findManager(app);
    if (!m_manager) {
        setEnabled(false);
        return;
    }
    connect(m_manager, &QActionShortcutManager::shortcutsChanged, this, QOverload<>::of(&QActionShortcutUsedView::refreshShortcutTree));
    connect(m_contextComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        QOverload<int>::of(&QActionShortcutUsedView::refreshShortcutTree));
    connect(this, &QActionShortcutUsedView::deleteShortcutRequested, this,
        QOverload<QTreeWidgetItem*>::of(&QActionShortcutUsedView::deleteShortcut));
    for (int i = 0; i <= 4; ++i)
        m_contextComboBox->addItem(contextTitle(app, i), i);
}

void QActionShortcutUsedView::refreshShortcutTree(int context)
{
    if (!m_manager)
        return;
    m_shortcutTreeWidget->clear();
    m_context = context;
    QActionShortcuts* shortcuts = setOf(m_manager, context);
    if (!shortcuts)
        return;
    ActionManagerInterface* actions = m_app->actions();
    IconManagerInterface* icons = m_app->icons();
    for (int key : shortcuts->keys()) {
        auto* item = new QTreeWidgetItem(m_shortcutTreeWidget);
        item->setText(0, keyText(key));
        item->setData(0, KeyRole, key);
        const QString object = shortcuts->actionName(key);
        item->setText(1, object + QLatin1Char(' ') + tr("[inactive or removed]"));
        QAction* action = actions ? actions->createAction(this, object, QContextData()) : nullptr;
        if (action && action->isEnabled()) {
            QIcon icon = action->icon();
            if (icon.isNull() && icons)
                icon = icons->icon(actions->actionIcon(object), 0, 0);
            item->setIcon(1, icon);
            item->setText(1, action->text().isEmpty() ? actions->actionText(object) : action->text());
            delete action;
        } else {
            QFont italic = item->font(1);
            italic.setItalic(true);
            item->setFont(1, italic);
        }
    }
    m_shortcutTreeWidget->sortItems(0, Qt::AscendingOrder);
}

void QActionShortcutUsedView::refreshShortcutTree() { refreshShortcutTree(m_context); }

void QActionShortcutUsedView::deleteShortcut(QTreeWidgetItem* item)
{
    if (!item || !m_manager)
        return;
    QMessageBox box(QMessageBox::Question, tr("Remove shortcut"), tr("Do you really want to remove this shortcut?"),
        QMessageBox::Yes | QMessageBox::No, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QHuxUtils::placeOnScreenOf(&box, this);
    if (QModalLoops::execDialog(&box) != QMessageBox::Yes)
        return;
    // The key kept with the row: the text is translated with the GUI and need not parse back.
    const int key = item->data(0, KeyRole).toInt();
    if (QActionShortcuts* shortcuts = setOf(m_manager, m_context))
        shortcuts->removeShortcut(key);
}

void QActionShortcutUsedView::deleteShortcut() { deleteShortcut(m_shortcutTreeWidget->currentItem()); }

void QActionShortcutUsedView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deleteShortcutRequested(m_shortcutTreeWidget->currentItem());
        return;
    }
    QWidget::keyPressEvent(event);
}

QConfigurationLabel::QConfigurationLabel(QWidget* parent)
    : QLabel(parent)
{
    setMinimumSize(50, 0);
    setMaximumSize(50, 16777215);
    setMargin(10);
    setIndent(20);
}

void QConfigurationLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(width() - 15, height() - 15);
    painter.rotate(270);
    painter.drawText(0, 0, text());
}
