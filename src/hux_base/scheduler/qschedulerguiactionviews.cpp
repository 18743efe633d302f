#include "scheduler/qschedulerguiactionviews.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/actionmanagerinterface.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "dialogs/qcmddialog.h"
#include "scheduler/qschedulerviewcommands.h"
#include "qgenericviewfactory.h"
#include "app/qhuxfiledialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <functional>

namespace {

using QSchedulerViewCommands::getAction;
using QSchedulerViewCommands::okCancel;
using QSchedulerViewCommands::setAction;
// These dialogs say nothing of a missing scheduler or command.
constexpr bool warn = false;

} // namespace

// --- message ---

QSchedulerMessageActionConfigView::QSchedulerMessageActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_messageEdit(new QPlainTextEdit(this))
    , m_comboBox(new QXmlComboBox(this))
{
    setWindowTitle(tr("Show message"));
    m_messageEdit->setObjectName(QStringLiteral("messageEdit"));
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    if (app)
        m_comboBox->setIconManager(app->icons());
    auto* form = new QFormLayout;
    form->addRow(tr("Message:"), m_messageEdit);
    auto* param = new QToolButton(this);
    param->setObjectName(QStringLiteral("messageParamButton"));
    param->setText(QStringLiteral("%"));
    param->setAutoRaise(true);
    form->addRow(QString(), param);
    form->addRow(tr("Show action:"), m_comboBox);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, &ok));
    connect(param, &QToolButton::clicked, this, &QSchedulerMessageActionConfigView::insertMessageParam);
    connect(ok, &QPushButton::pressed, this, &QSchedulerMessageActionConfigView::configureAction);

    // Every action of the GUI, by category; the root carries no object.
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (app && app->actions()) {
        app->actions()->listCategories(root);
        app->actions()->listActions(root);
    }
    m_comboBox->setContent(document.toString(-1), true, false);
}

ViewFactoryInterface* QSchedulerMessageActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerMessageActionConfigView>(root, flags);
}

void QSchedulerMessageActionConfigView::load()
{
    getAction<IfSchedulerGetMessageAction>(this, m_app, warn, [this](const auto& res) {
        m_messageEdit->setPlainText(res.message);
        m_comboBox->setSelectedObject(res.action);
    });
}

void QSchedulerMessageActionConfigView::configureAction()
{
    const bool set = setAction<IfSchedulerSetMessageAction>(this, m_app, warn, [this](auto& req) {
        req.message = m_messageEdit->toPlainText();
        req.action = m_comboBox->selectedObject();
    });
    if (set)
        QDialog::accept();
}

void QSchedulerMessageActionConfigView::insertMessageParam()
{
    QSchedulerEventParamDialog dialog(m_app, m_schedulerName, m_taskId, this);
    // The dialog's result is the placeholder itself, "%name%".
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted || dialog.result().isEmpty())
        return;
    m_messageEdit->insertPlainText(dialog.result());
}

// --- sound ---

QSchedulerPlaySoundActionConfigView::QSchedulerPlaySoundActionConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_mediaSourceEdit(new QLineEdit(this))
    , m_toolButton(new QToolButton(this))
{
    setWindowTitle(tr("Play sound"));
    m_mediaSourceEdit->setObjectName(QStringLiteral("mediaSourceEdit"));
    m_toolButton->setObjectName(QStringLiteral("toolButton"));
    m_toolButton->setText(tr("open"));
    m_toolButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    m_toolButton->setAutoRaise(true);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("Sound file path:"), this);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    row->addWidget(m_mediaSourceEdit);
    row->addWidget(m_toolButton);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(okCancel(this, &ok));
    connect(m_toolButton, &QToolButton::released, this, &QSchedulerPlaySoundActionConfigView::getFilePath);
    connect(ok, &QPushButton::pressed, this, &QSchedulerPlaySoundActionConfigView::configureAction);
}

ViewFactoryInterface* QSchedulerPlaySoundActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerPlaySoundActionConfigView>(root, flags);
}

void QSchedulerPlaySoundActionConfigView::load()
{
    // A file chooser only for this workstation's own scheduler: the path is one of its files.
    m_toolButton->setVisible(isLocalItem());
    getAction<IfSchedulerGetPlaySoundAction>(
        this, m_app, warn, [this](const auto& res) { m_mediaSourceEdit->setText(res.mediaSource); });
}

void QSchedulerPlaySoundActionConfigView::configureAction()
{
    const bool set = setAction<IfSchedulerSetPlaySoundAction>(
        this, m_app, warn, [this](auto& req) { req.mediaSource = m_mediaSourceEdit->text(); });
    if (set)
        QDialog::accept();
}

void QSchedulerPlaySoundActionConfigView::getFilePath()
{
    // The GUI's own dialog: it keeps shell mode's confinement.
    const QString path = QHuxFileDialog::getOpenFileName(this, tr("Play Sound"),
        QStandardPaths::writableLocation(QStandardPaths::MusicLocation), tr("Sound files (*.wav)"));
    if (!path.isEmpty())
        m_mediaSourceEdit->setText(path);
}

// --- layout and camera ---

namespace {

QString itemTree(const std::function<void(QDomElement&)>& fill, const QString& text)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    if (!text.isEmpty())
        root.setAttribute(QStringLiteral("text"), text);
    document.appendChild(root);
    fill(root);
    return document.toString(-1);
}

} // namespace

QString QSchedulerShowViewConfigView::monitorsXml(HuxInterface* app)
{
    return itemTree(
        [app](QDomElement& root) {
            if (app && app->windows())
                app->windows()->appendWindowItems(root);
        },
        tr("Monitors"));
}

QSchedulerShowViewConfigView::QSchedulerShowViewConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent, const QString& title, const Names& names,
    const QString& viewLabel, const QString& viewsXml)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_monitorBox(new QXmlComboBox(this))
    , m_viewBox(new QXmlComboBox(this))
    , m_durationBox(new QSpinBox(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(title);
    m_monitorBox->setObjectName(QLatin1String(names.monitor));
    m_viewBox->setObjectName(QLatin1String(names.view));
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_durationBox->setObjectName(QStringLiteral("durationSpinBox"));
    m_durationBox->setRange(0, 999999999);
    m_durationBox->setSuffix(tr(" s"));
    m_durationBox->setSpecialValueText(tr("Permanently"));
    if (app) {
        m_monitorBox->setIconManager(app->icons());
        m_viewBox->setIconManager(app->icons());
    }
    auto* form = new QFormLayout;
    form->addRow(tr("Monitor:"), m_monitorBox);
    form->addRow(viewLabel, m_viewBox);
    form->addRow(tr("Duration:"), m_durationBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_monitorBox->setContent(monitorsXml(app), true, false);
    m_viewBox->setContent(viewsXml, true, false);
}

template <class Get, class Res> void QSchedulerShowViewConfigView::loadShown(QString Res::*view)
{
    getAction<Get>(this, m_app, warn, [this, view](const Res& res) {
        m_monitorBox->setSelectedObject(res.monitor);
        m_viewBox->setSelectedObject(res.*view);
        m_durationBox->setValue(res.duration);
    });
}

template <class Set, class Req> bool QSchedulerShowViewConfigView::saveShown(QString Req::*view)
{
    return setAction<Set>(this, m_app, warn, [this, view](Req& req) {
        req.monitor = m_monitorBox->selectedObject();
        req.*view = m_viewBox->selectedObject();
        req.duration = m_durationBox->value();
    });
}

QSchedulerLayoutActionConfigView::QSchedulerLayoutActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerShowViewConfigView(app, name, localSettings, globalSettings, context, parent,
        tr("Show layout"), { "monitorBox", "layoutBox" }, tr("Layout:"),
        itemTree(
            [app](QDomElement& root) {
                if (app && app->layouts())
                    app->layouts()->appendLayoutTree(root);
            },
            QString()))
{
    connect(
        m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerLayoutActionConfigView::configureAction);
}

ViewFactoryInterface* QSchedulerLayoutActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerLayoutActionConfigView>(root, flags);
}

void QSchedulerLayoutActionConfigView::load()
{
    loadShown<IfSchedulerGetLayoutAction>(&QSchedulerGetLayoutActionRes::layout);
}

void QSchedulerLayoutActionConfigView::configureAction()
{
    if (saveShown<IfSchedulerSetLayoutAction>(&QSchedulerSetLayoutActionReq::layout))
        QDialog::accept();
}

QSchedulerCameraActionConfigView::QSchedulerCameraActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerShowViewConfigView(app, name, localSettings, globalSettings, context, parent,
        tr("Dialog"), { "monitorComboBox", "cameraComboBox" }, tr("Camera:"),
        itemTree(
            [app](QDomElement& root) {
                IfApp* core = app ? app->core() : nullptr;
                if (core && core->devices())
                    core->devices()->objectTree(QString(), QStringLiteral("video"), root, 3);
            },
            tr("Cameras")))
{
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerCameraActionConfigView::accept);
}

ViewFactoryInterface* QSchedulerCameraActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerCameraActionConfigView>(root, flags);
}

void QSchedulerCameraActionConfigView::load()
{
    loadShown<IfSchedulerGetCameraAction>(&QSchedulerGetCameraActionRes::camera);
}

void QSchedulerCameraActionConfigView::accept()
{
    if (saveShown<IfSchedulerSetCameraAction>(&QSchedulerSetCameraActionReq::camera))
        QDialog::accept();
}

// --- audio channels ---

namespace {

void forEachLeaf(QTreeWidgetItem* item, const std::function<void(QXmlTreeWidgetItem*)>& f)
{
    if (item->childCount() == 0) {
        if (auto* xml = dynamic_cast<QXmlTreeWidgetItem*>(item))
            f(xml);
        return;
    }
    for (int i = 0; i < item->childCount(); ++i)
        forEachLeaf(item->child(i), f);
}

void forEachLeaf(QTreeWidget* tree, const std::function<void(QXmlTreeWidgetItem*)>& f)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        forEachLeaf(tree->topLevelItem(i), f);
}

} // namespace

QSchedulerAudioActionConfigView::QSchedulerAudioActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_audioWidget(new QXmlTreeWidget(this, app ? app->icons() : nullptr))
{
    setWindowTitle(tr("Set audio channels"));
    m_audioWidget->setObjectName(QStringLiteral("audioWidget"));
    m_audioWidget->setHeaderLabel(QStringLiteral("1"));
    m_audioWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_audioWidget);
    layout->addLayout(okCancel(this, &ok));
    connect(ok, &QPushButton::pressed, this, &QSchedulerAudioActionConfigView::configureAction);
    connect(m_audioWidget, &QWidget::customContextMenuRequested, this,
        &QSchedulerAudioActionConfigView::showAudioContextMenu);
}

ViewFactoryInterface* QSchedulerAudioActionConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerAudioActionConfigView>(root, flags);
}

void QSchedulerAudioActionConfigView::load()
{
    getAction<IfSchedulerGetAudioAction>(this, m_app, warn, [this](const auto& res) {
        QDomDocument document;
        if (!qParseItemXml(res.channels, &document))
            return;
        m_audioWidget->setContent(document.documentElement(), true);
        m_audioWidget->expandAll();
        // Names of channels that no longer exist match no leaf and are dropped with the next OK.
        const QStringList chosen = res.audio;
        forEachLeaf(m_audioWidget, [&chosen](QXmlTreeWidgetItem* leaf) {
            // A root without channels is a leaf too, but names no channel.
            if (!leaf->object().isEmpty())
                leaf->setCheckState(0, chosen.contains(leaf->object()) ? Qt::Checked : Qt::Unchecked);
        });
    });
}

QStringList QSchedulerAudioActionConfigView::checkedChannels() const
{
    QStringList out;
    forEachLeaf(m_audioWidget, [&out](QXmlTreeWidgetItem* leaf) {
        if (leaf->checkState(0) == Qt::Checked && !leaf->object().isEmpty())
            out << leaf->object();
    });
    return out;
}

void QSchedulerAudioActionConfigView::setAllChannels(bool checked)
{
    forEachLeaf(m_audioWidget, [checked](QXmlTreeWidgetItem* leaf) {
        if (leaf->object().startsWith(QLatin1String("audio.")))
            leaf->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    });
}

void QSchedulerAudioActionConfigView::showAudioContextMenu(const QPoint& position)
{
    QMenu menu(this);
    QAction* all = menu.addAction(tr("Select all"));
    QAction* none = menu.addAction(tr("Clear selection"));
    QAction* chosen = QModalLoops::execMenu(&menu, m_audioWidget->viewport()->mapToGlobal(position));
    if (chosen == all)
        setAllChannels(true);
    else if (chosen == none)
        setAllChannels(false);
}

void QSchedulerAudioActionConfigView::configureAction()
{
    const bool set = setAction<IfSchedulerSetAudioAction>(
        this, m_app, warn, [this](auto& req) { req.audio = checkedChannels(); });
    if (set)
        QDialog::accept();
}
