#include "config/qconfigurationview.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "actions/shortcuts/qactionshortcutsubviews.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "widgets/qdvreventsstatuslabel.h"
#include "qgenericviewfactory.h"
#include "views/qtabviewname.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

// Flags of the device registry's notifications.
constexpr int OnlineChanged = 0x01;
constexpr int DeviceAdded = 0x04;
constexpr int DescriptionChanged = 0x10;
constexpr int ItemsChanged = 0x20;

const char* const LockedPage = "LockedLabel";

IfDeviceManager* devicesOf(HuxInterface* app) { return app && app->core() ? app->core()->devices() : nullptr; }

// A fresh document in *document with an "item" root. The view keeps the document: an element whose
// document has gone makes null elements, and appending a child made from it crashed.
QDomElement newItemRoot(QDomDocument* document)
{
    *document = QDomDocument();
    QDomElement root = document->createElement(QStringLiteral("item"));
    document->appendChild(root);
    return root;
}

// The Apply bar of both views: a spacer pushing the button to the right.
QWidget* makeApplyBar(QWidget* parent, QPushButton** button)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("configApplyWidget"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bar->setSizePolicy(policy);
    bar->setMinimumHeight(50);
    bar->setBaseSize(0, 50);
    auto* layout = new QHBoxLayout(bar);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(30, 15, 30, 15);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    *button = new QPushButton(bar);
    (*button)->setObjectName(QStringLiteral("configApplyButton"));
    (*button)->setMinimumSize(100, 40);
    (*button)->setIcon(QIcon(QStringLiteral(":/icons/apply.png")));
    (*button)->setIconSize(QSize(26, 26));
    layout->addWidget(*button);
    return bar;
}

QScrollArea* makeScrollArea(QWidget* parent, const QRect& firstContent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("configurationWidget"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFrameShadow(QFrame::Plain);
    area->setWidgetResizable(true);
    auto* contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(firstContent);
    area->setWidget(contents);
    return area;
}

// A page from the view manager, or an empty widget when it makes none.
QWidget* makePage(HuxInterface* app, QWidget* parent, const QString& name, const QContextData& context)
{
    ViewManagerInterface* views = app ? app->views() : nullptr;
    QWidget* page = views ? views->createView(parent, name, nullptr, nullptr, context) : nullptr;
    return page ? page : new QWidget(parent);
}

void collectObjects(const QDomElement& element, QStringList* objects)
{
    if (element.hasAttribute(QStringLiteral("object")))
        *objects << element.attribute(QStringLiteral("object"));
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        collectObjects(child, objects);
}

bool elementHasObject(const QDomElement& element, const QString& object)
{
    if (element.attribute(QStringLiteral("object")) == object && element.hasAttribute(QStringLiteral("object")))
        return true;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (elementHasObject(child, object))
            return true;
    return false;
}

} // namespace

QConfigurationView::QConfigurationView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_deviceList(newItemRoot(&m_deviceDocument))
    , m_configTree(newItemRoot(&m_configDocument))
{
    buildForm();
    m_configTreeWidget->setIconManager(app ? app->icons() : nullptr);
    m_devicesComboBox->setIconManager(app ? app->icons() : nullptr);
    m_statusLabel->setApp(app);
    setWidgetForegroundColor(m_statusLabel, Qt::white);
    setWidgetBackgroundColor(m_statusLabel, QColor(Qt::darkRed).darker(200));
    m_statusLabel->setAutoFillBackground(true);
    m_statusLabel->setMode(1);
    m_statusLabel->hide();

    m_pageName = QStringLiteral("Empty");
    fillDeviceList();
    m_configTreeWidget->setDragEnabled(false);
    setUnlockedState(isAdministrator());

    // One subscription per observer and source: the list first, then the tree.
    if (IfDeviceManager* devices = devicesOf(app))
        m_callback->connect(devices->notifier(), this, &QConfigurationView::onDevicesChanged);

    connect(m_devicesComboBox, &QXmlComboBox::currentItemChanged, this, &QConfigurationView::setConfigTreeWidget);
    connect(m_configTreeWidget, &QXmlTreeWidget::currentItemChanged, this, &QConfigurationView::setConfigurationWidget);
    if (auto* admin = app ? dynamic_cast<QObject*>(app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(setUnlockedState(bool)));
    connect(m_configApplyButton, &QPushButton::clicked, this, &QConfigurationView::applyClicked);

    m_fixedDevice = viewObjectName(name);
    if (!m_fixedDevice.isEmpty()) {
        m_devicesComboBox->setSelectedObject(m_fixedDevice);
        m_devicesComboBox->setEnabled(false);
    } else {
        m_devicesComboBox->setSelectedObject(
            m_deviceList.firstChildElement(QStringLiteral("item")).attribute(QStringLiteral("object")));
        m_devicesComboBox->setEnabled(true);
    }
}

QConfigurationView::~QConfigurationView()
{
    // No notification may reach a half-destroyed view.
    m_callback.reset();
}

ViewFactoryInterface* QConfigurationView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QConfigurationView>(root, flags);
}

void QConfigurationView::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QConfigurationViewClass"));
    resize(1062, 642);
    setWindowTitle(QCoreApplication::translate("QConfigurationViewClass", "QConfigurationView"));
    m_horizontalLayout = new QHBoxLayout(this);
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_horizontalLayout->setSpacing(0);
    m_horizontalLayout->setContentsMargins(5, 5, 5, 5);

    auto* left = new QVBoxLayout();
    left->setObjectName(QStringLiteral("verticalLayout"));
    left->setSpacing(5);
    left->setContentsMargins(0, 0, 5, 0);
    m_devicesComboBox = new QXmlComboBox(this);
    m_devicesComboBox->setObjectName(QStringLiteral("devicesComboBox"));
    m_devicesComboBox->setMinimumSize(260, 40);
    m_devicesComboBox->setIconSize(QSize(20, 20));
    left->addWidget(m_devicesComboBox);
    m_statusLabel = new QDvrEventsStatusLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    left->addWidget(m_statusLabel);
    m_configTreeWidget = new QXmlTreeWidget(this);
    m_configTreeWidget->setObjectName(QStringLiteral("configTreeWidget"));
    m_configTreeWidget->setHeaderLabel(QCoreApplication::translate("QConfigurationViewClass", "Configuration"));
    m_configTreeWidget->setHeaderHidden(true);
    m_configTreeWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_configTreeWidget->setMinimumWidth(260);
    m_configTreeWidget->setFont(QFont(QStringLiteral("MS Shell Dlg 2"), 8));
    left->addWidget(m_configTreeWidget);
    m_horizontalLayout->addLayout(left, 1);

    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(5);
    m_configurationTitle = new QConfigurationLabel(this);
    m_configurationTitle->setObjectName(QStringLiteral("configurationTitle"));
    m_configurationTitle->setMinimumSize(50, 0);
    m_configurationTitle->setMaximumSize(50, 16777215);
    m_configurationTitle->setMargin(10);
    m_configurationTitle->setIndent(20);
    grid->addWidget(m_configurationTitle, 0, 0, 2, 1);
    m_configurationWidget = makeScrollArea(this, QRect(0, 0, 729, 555));
    grid->addWidget(m_configurationWidget, 0, 1);
    m_configApplyWidget = makeApplyBar(this, &m_configApplyButton);
    m_configApplyButton->setText(QCoreApplication::translate("QConfigurationViewClass", " Apply"));
    grid->addWidget(m_configApplyWidget, 1, 1);
    m_horizontalLayout->addLayout(grid, 6);
}

bool QConfigurationView::isAdministrator() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

QWidget* QConfigurationView::page() const { return m_configurationWidget->widget(); }

bool QConfigurationView::isApplyButtonVisible() const { return m_configApplyWidget->isVisible(); }

void QConfigurationView::setApplyButtonVisible(bool visible) { m_configApplyWidget->setVisible(visible); }

void QConfigurationView::fillDeviceList()
{
    const bool blocked = m_devicesComboBox->blockSignals(true);
    m_deviceList = newItemRoot(&m_deviceDocument);
    // The flat list of enabled devices: the tree options of the registry give the same devices
    // and this list is the one the servers view shows too.
    if (IfDeviceManager* devices = devicesOf(m_app))
        devices->deviceList(QString(), m_deviceList);
    m_devicesComboBox->setContent(m_deviceList, true, false);
    m_devicesComboBox->blockSignals(blocked);
}

bool QConfigurationView::knowsDevice(const QString& device) const
{
    return !device.isEmpty() && elementHasObject(m_deviceList, device);
}

void QConfigurationView::setConfigTreeWidget(const QString& device)
{
    m_configTree = newItemRoot(&m_configDocument);
    // Only a listed device is looked up: the registry registers every identifier it is asked for.
    IfDeviceManager* devices = devicesOf(m_app);
    IfDeviceInfo* raw = nullptr;
    if (devices && knowsDevice(device) && devices->device(device, &raw) && raw) {
        const QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
        QDeviceTreeOptions options;
        options.configuration = true;
        options.streamKinds = 3;
        options.archiveIndex = -1;
        options.categories = true;
        options.centralTree = false;
        options.typeNodes = true;
        options.dropEmpty = false;
        info->buildTree(QString(), m_configTree, options);
    }

    const bool blocked = m_configTreeWidget->blockSignals(true);
    const QString remembered = m_configTreeWidget->selectedObject();
    m_configTreeWidget->setContent(m_configTree, false);
    m_configTreeWidget->expandAll();
    if (!remembered.isEmpty())
        m_configTreeWidget->setSelectedObject(remembered);
    m_configTreeWidget->blockSignals(blocked);
    m_statusLabel->setDevice(device);

    if (remembered.isEmpty()) {
        QStringList objects;
        collectObjects(m_configTree, &objects);
        objects.removeAll(QString());
        if (!objects.isEmpty())
            m_configTreeWidget->setSelectedObject(objects.first());
    }
}

void QConfigurationView::setConfigurationWidget(const QString& object)
{
    QString name = object;
    if (!isAdministrator())
        name = QLatin1String(LockedPage);
    if (name == m_pageName)
        return;

    if (m_changed) {
        ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
        if (connection && connection->state() == Connected) {
            m_changed = false;
            QMessageBox box(QMessageBox::Question, m_configurationTitle->text(),
                tr("Do you want to apply changes ?"), QMessageBox::Apply | QMessageBox::Discard, this);
            box.setDefaultButton(QMessageBox::NoButton);
            QHuxUtils::placeOnScreenOf(&box, this);
            if (QModalLoops::execDialog(&box) == QMessageBox::Apply)
                emit apply();
        } else {
            // Disconnected, the edits go with the page; the flag must not speak for the next one.
            m_changed = false;
        }
    }

    QWidget* old = m_configurationWidget->takeWidget();
    if (old)
        old->hide();
    m_configApplyWidget->hide();

    QWidget* page = nullptr;
    if (name.isEmpty())
        page = new QWidget(this);
    else if (name == QLatin1String(LockedPage))
        page = makeLockedPage();
    else
        page = makePage(m_app, this, name, m_context.data());
    m_configurationWidget->setWidget(page);
    m_pageName = name;

    QString title;
    for (QTreeWidgetItemIterator it(m_configTreeWidget); *it; ++it) {
        if (static_cast<QXmlTreeWidgetItem*>(*it)->object() == name) {
            title = (*it)->text(0);
            break;
        }
    }
    m_configurationTitle->setText(title);

    if (old) {
        disconnect(old, nullptr, this, nullptr);
        for (QObject* child : old->findChildren<QObject*>())
            disconnect(child, nullptr, this, nullptr);
        old->deleteLater();
    }

    m_trackPending = false;
    if (m_configApplyWidget->isVisible())
        trackChanges(page);
    else if (m_configApplyWidget->isVisibleTo(this))
        m_trackPending = true;
}

QWidget* QConfigurationView::makeLockedPage()
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("configurationScreen"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (admin && admin->isLoginAllowed())
        label->setText(tr("<h3><p align=\"center\"><img src=\"icons:locked.png\" /></p><p align=\"center\">"
                          "Configuration screen locked. Enter <a href=\"login\"><span style=\"color:red;\">"
                          "administrator mode</span></a> to make changes.</p></h3>"));
    else
        label->setText(tr("<h3><p align=\"center\"><img src=\"icons:locked.png\" /></p><p align=\"center\">"
                          "You don't have permission to modify application settings. Contact Administrator."
                          "</p></h3>"));
    connect(label, &QLabel::linkActivated, this, &QConfigurationView::adminLogin);
    return label;
}

void QConfigurationView::trackChanges(QWidget* page)
{
    if (!page)
        return;
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (auto* combo = qobject_cast<QComboBox*>(child)) {
            connect(combo, SIGNAL(currentIndexChanged(QString)), this, SLOT(setChanged()));
            connect(combo, SIGNAL(currentTextChanged(QString)), this, SLOT(setChanged()));
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            connect(check, SIGNAL(toggled(bool)), this, SLOT(setChanged()));
        } else if (auto* line = qobject_cast<QLineEdit*>(child)) {
            if (!line->isReadOnly())
                connect(line, SIGNAL(textChanged(QString)), this, SLOT(setChanged()));
        } else if (auto* spin = qobject_cast<QSpinBox*>(child)) {
            connect(spin, SIGNAL(valueChanged(int)), this, SLOT(setChanged()));
        } else if (auto* list = qobject_cast<QListWidget*>(child)) {
            connect(list, SIGNAL(itemChanged(QListWidgetItem*)), this, SLOT(setChanged()));
            connect(list, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this, SLOT(setChanged()));
        } else if (auto* tree = qobject_cast<QTreeWidget*>(child)) {
            connect(tree, SIGNAL(itemChanged(QTreeWidgetItem*, int)), this, SLOT(setChanged()));
            connect(tree, SIGNAL(itemDoubleClicked(QTreeWidgetItem*, int)), this, SLOT(setChanged()));
        } else if (auto* slider = qobject_cast<QSlider*>(child)) {
            connect(slider, SIGNAL(valueChanged(int)), this, SLOT(setChanged()));
        } else if (auto* rich = qobject_cast<QTextEdit*>(child)) {
            if (!rich->isReadOnly())
                connect(rich, SIGNAL(textChanged()), this, SLOT(setChanged()));
        } else if (auto* date = qobject_cast<QDateEdit*>(child)) {
            connect(date, SIGNAL(dateChanged(QDate)), this, SLOT(setChanged()));
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(child)) {
            if (!plain->isReadOnly())
                connect(plain, SIGNAL(textChanged()), this, SLOT(setChanged()));
        }
    }
}

void QConfigurationView::setUnlockedState(bool unlocked)
{
    if (unlocked) {
        m_configTreeWidget->setEnabled(true);
        m_configTreeWidget->show();
        m_devicesComboBox->show();
        m_configurationTitle->show();
        m_horizontalLayout->setStretch(0, 1);
        m_statusLabel->setAutoVisible(true);
        m_statusLabel->refresh();
    } else {
        m_configTreeWidget->setEnabled(false);
        m_configTreeWidget->hide();
        m_devicesComboBox->hide();
        m_configurationTitle->hide();
        m_configApplyWidget->hide();
        m_horizontalLayout->setStretch(0, 0);
        m_statusLabel->setAutoVisible(false);
        m_statusLabel->hide();
    }
    setConfigurationWidget(m_configTreeWidget->selectedObject());
}

void QConfigurationView::refreshDeviceList(IfDeviceInfo*, int flags)
{
    if (!(flags & (DescriptionChanged | DeviceAdded | OnlineChanged)))
        return;
    const bool blocked = m_devicesComboBox->blockSignals(true);
    const QString selected = m_devicesComboBox->selectedObject();
    fillDeviceList();
    m_devicesComboBox->blockSignals(true);
    m_devicesComboBox->setSelectedObject(selected);
    m_devicesComboBox->blockSignals(blocked);
}

void QConfigurationView::onDevicesChanged(IfDeviceInfo* device, int flags)
{
    refreshDeviceList(device, flags);
    refreshConfigTree(device, flags);
}

void QConfigurationView::refreshConfigTree(IfDeviceInfo* device, int flags)
{
    if (!(flags & (DescriptionChanged | ItemsChanged)) || !device)
        return;
    if (device->id() == m_devicesComboBox->selectedObject())
        setConfigTreeWidget(device->id());
}

void QConfigurationView::showConfigItemPage(const QString& fullType)
{
    const QString item = QTabViewName::configItem(fullType);
    IfDeviceManager* devices = devicesOf(m_app);
    const QConfigItemInfo info = devices ? devices->configItemInfo(item) : QConfigItemInfo(item);
    if (!info.isValid())
        return;
    m_devicesComboBox->setSelectedObject(info.device);
    m_configTreeWidget->setSelectedObject(fullType);
}

void QConfigurationView::adminLogin()
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (admin && !admin->isLoggedIn())
        admin->checkAccess(this);
}

void QConfigurationView::setChanged() { m_changed = true; }

void QConfigurationView::applyClicked()
{
    emit apply();
    m_changed = false;
}

void QConfigurationView::setVisible(bool visible)
{
    if (!visible && isVisible())
        setConfigurationWidget(QString());
    QViewWidget::setVisible(visible);
}

void QConfigurationView::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        setConfigurationWidget(QString());
    QViewWidget::hideEvent(event);
}

void QConfigurationView::showEvent(QShowEvent* event)
{
    QViewWidget::showEvent(event);
    if (event->spontaneous())
        return;
    setUnlockedState(isAdministrator());
    // A page made while nothing could be seen (at construction) is wired now.
    if (m_trackPending && m_configApplyWidget->isVisible()) {
        m_trackPending = false;
        trackChanges(page());
    }
}

QConfigurationSimpleView::QConfigurationSimpleView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    m_pageName = viewObjectName(name);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QConfigurationSimpleViewClass"));
    resize(1062, 642);
    setWindowTitle(QCoreApplication::translate("QConfigurationSimpleViewClass", "Configuration view"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto* inner = new QVBoxLayout();
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setSpacing(0);
    inner->setContentsMargins(inner->contentsMargins().left(), 5, 5, 5);
    m_configurationWidget = makeScrollArea(this, QRect(0, 0, 1038, 544));
    inner->addWidget(m_configurationWidget);
    auto* spare = new QWidget(this);
    spare->setObjectName(QStringLiteral("widget"));
    inner->addWidget(spare);
    m_configApplyWidget = makeApplyBar(this, &m_configApplyButton);
    m_configApplyButton->setText(QCoreApplication::translate("QConfigurationSimpleViewClass", " Apply"));
    inner->addWidget(m_configApplyWidget);
    outer->addLayout(inner);

    connect(m_configApplyButton, &QPushButton::clicked, this, &QConfigurationSimpleView::apply);

    if (QWidget* first = m_configurationWidget->takeWidget()) {
        first->hide();
        first->deleteLater();
    }
    m_configApplyWidget->hide();
    m_configurationWidget->setWidget(makePage(app, this, m_pageName, m_context.data()));
}

ViewFactoryInterface* QConfigurationSimpleView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QConfigurationSimpleView>(root, flags);
}

QWidget* QConfigurationSimpleView::page() const { return m_configurationWidget->widget(); }

bool QConfigurationSimpleView::isApplyButtonVisible() const { return m_configApplyWidget->isVisible(); }

void QConfigurationSimpleView::setApplyButtonVisible(bool visible) { m_configApplyWidget->setVisible(visible); }
