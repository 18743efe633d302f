#include "qptzpresetlisteditview.h"
#include "qobjectviewpoll.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qgeticondialog.h"
#include "general/qptzmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifchannelstate.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "dialogs/qviewhooks.h"
#include "qgenericviewfactory.h"
#include "widgets/qdevicetreewidget.h"

#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtGui/QTextDocument>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

const QString kPresetPrefix = QStringLiteral("PtzPreset.recall.");
const QString kCommandPrefix = QStringLiteral("PtzCmd.");

QDeviceTreeWidget* makeList(QWidget* parent, const char* object, const QString& header)
{
    auto* tree = new QDeviceTreeWidget(parent);
    tree->setObjectName(QLatin1String(object));
    tree->setHeaderHidden(true);
    tree->setHeaderLabels({ header });
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    return tree;
}

// Loads the items with the list's signals blocked; names from the recorder show as plain text in
// the tool tips.
void fill(QDeviceTreeWidget* tree, const QDomElement& root)
{
    const bool blocked = tree->blockSignals(true);
    tree->setContent(root, false);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!(*it)->text(0).isEmpty())
            (*it)->setToolTip(0, Qt::convertFromPlainText((*it)->text(0)));
    tree->blockSignals(blocked);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

QSetPresetNameDialog::QSetPresetNameDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QSetPresetNameDialog"));
    resize(313, 89);
    setMaximumSize(313, 89);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Set preset"));
    auto* top = new QVBoxLayout(this);
    top->setSpacing(6);
    top->setContentsMargins(11, 11, 11, 11);
    auto* fields = new QHBoxLayout;
    auto* presetLabel = new QLabel(tr("preset"), this);
    presetLabel->setObjectName(QStringLiteral("label_2"));
    m_preset = new QLineEdit(this);
    m_preset->setObjectName(QStringLiteral("presetEdit"));
    m_preset->setMaximumWidth(45);
    auto* nameLabel = new QLabel(tr("name:"), this);
    nameLabel->setObjectName(QStringLiteral("label"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    fields->addWidget(presetLabel);
    fields->addWidget(m_preset);
    fields->addWidget(nameLabel);
    fields->addWidget(m_name);
    top->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::pressed, this, &QDialog::accept);
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
}

void QSetPresetNameDialog::setEditMode(int preset, const QString& name)
{
    setWindowTitle(tr("Edit preset"));
    m_preset->setText(QString::number(preset));
    m_preset->setReadOnly(true);
    m_name->setText(name);
}

int QSetPresetNameDialog::preset() const
{
    bool ok = false;
    const int value = m_preset->text().toInt(&ok, 10);
    return ok && value >= 0 ? value : -1;
}

QString QSetPresetNameDialog::name() const { return m_name->text(); }

// ---------------------------------------------------------------------------------------------------

QPtzPresetListEditView::QPtzPresetListEditView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    buildForm();
    m_presets->initialize(m_app, context, true);
    m_commands->initialize(m_app, context, true);

    m_videoChannelId = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects() || m_videoChannelId.isEmpty()
        || !Q_VERIFY(m_app->core()->objects()->object(m_videoChannelId, &m_video)))
        m_video = nullptr;
    if (m_video && m_video->queryInterface(IfChannelState::IID, reinterpret_cast<void**>(&m_states))
        && m_states) {
        m_callbacks.reset(new QCoreCallback(m_app->guiThread()));
        m_callbacks->connect(m_states->stateNotify(), this, &QPtzPresetListEditView::onState);
    } else {
        m_states = nullptr;
    }

    connect(m_addButton, &QPushButton::clicked, this, &QPtzPresetListEditView::addPreset);
    connect(m_removeButton, &QPushButton::clicked, this, &QPtzPresetListEditView::removePreset);
    connect(
        m_presets, &QXmlTreeWidget::contextMenuRequested, this, &QPtzPresetListEditView::contextMenuForItem);
    connect(
        m_commands, &QXmlTreeWidget::contextMenuRequested, this, &QPtzPresetListEditView::contextMenuForItem);
    refreshPresets();
    refreshCommands();
}

QPtzPresetListEditView::~QPtzPresetListEditView()
{
    if (m_callbacks)
        m_callbacks->disconnectAll();
    m_callbacks.reset();
    if (m_states)
        m_states->release();
    if (m_video)
        m_video->release();
}

ViewFactoryInterface* QPtzPresetListEditView::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QPtzPresetListEditView>(app, flags);
}

QString QPtzPresetListEditView::iconKey(const QString& object)
{
    if (object.startsWith(kPresetPrefix))
        return QStringLiteral("preset_recall.") + object.mid(kPresetPrefix.size());
    if (object.startsWith(kCommandPrefix))
        return QStringLiteral("ptz_cmd.") + object.mid(kCommandPrefix.size());
    return object;
}

void QPtzPresetListEditView::buildForm()
{
    setObjectName(QStringLiteral("QPtzPresetListEditView"));
    resize(384, 372);
    setWindowTitle(QString());
    auto* grid = new QGridLayout(this);
    m_descLabel
        = new QLabel(tr("You can drag presets and commands on PTZ Control panel or layouts >>"), this);
    m_descLabel->setObjectName(QStringLiteral("descLabel"));
    m_descLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_descLabel->setMargin(0);
    grid->addWidget(m_descLabel, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    auto* presetTab = new QWidget;
    presetTab->setObjectName(QStringLiteral("tab"));
    auto* presetLayout = new QVBoxLayout(presetTab);
    m_presets = makeList(presetTab, "presetWidget", tr("Preset"));
    presetLayout->addWidget(m_presets);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_addButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add preset name"), presetTab);
    m_addButton->setObjectName(QStringLiteral("addPresetButton"));
    m_removeButton
        = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove preset"), presetTab);
    m_removeButton->setObjectName(QStringLiteral("removePresetButton"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    presetLayout->addLayout(buttons);
    auto* commandTab = new QWidget;
    commandTab->setObjectName(QStringLiteral("tab_2"));
    auto* commandLayout = new QVBoxLayout(commandTab);
    m_commands = makeList(commandTab, "commandWidget", QString());
    commandLayout->addWidget(m_commands);
    m_tabs->addTab(presetTab, tr("Presets"));
    m_tabs->addTab(commandTab, tr("Additional commands"));
    m_tabs->setCurrentIndex(0);
    grid->addWidget(m_tabs, 1, 0);
}

void QPtzPresetListEditView::onState(IfUnknownObject* sender)
{
    void* typed = nullptr;
    if (!sender || !sender->queryInterface(IfPtzPresetListState::IID, &typed) || !typed)
        return;
    static_cast<IfUnknownObject*>(typed)->release();
    refreshPresets();
}

void QPtzPresetListEditView::refreshPresets()
{
    m_presets->clear();
    if (!m_video)
        return;
    QMap<qint32, QString> presets;
    IfPtzPresetListState* state = nullptr;
    if (m_states && m_states->state(IfPtzPresetListState::IID, reinterpret_cast<void**>(&state)) && state) {
        presets = state->data().presets;
        state->release();
    }
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    for (auto it = presets.constBegin(); it != presets.constEnd(); ++it) {
        QDomElement item = doc.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("object"),
            QStringLiteral("PtzPreset.recall.%1.%2").arg(it.key()).arg(m_videoChannelId));
        item.setAttribute(QStringLiteral("text"), it.value());
        root.appendChild(item);
    }
    fill(m_presets, root);
    m_presets->resizeColumnToContents(0);
}

void QPtzPresetListEditView::refreshCommands()
{
    m_commands->clear();
    if (!m_video)
        return;
    QMap<qint32, QPtzCmdListItem> commands;
    IfPtzCmdListState* state = nullptr;
    if (m_states && m_states->state(IfPtzCmdListState::IID, reinterpret_cast<void**>(&state)) && state) {
        commands = state->data().commands;
        state->release();
    }
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    for (auto it = commands.constBegin(); it != commands.constEnd(); ++it) {
        QDomElement item = doc.createElement(QStringLiteral("item"));
        item.setAttribute(
            QStringLiteral("object"), QStringLiteral("PtzCmd.%1.%2").arg(it.key()).arg(m_videoChannelId));
        item.setAttribute(QStringLiteral("text"),
            it.value().admin ? it.value().name + tr(" (administrator)") : it.value().name);
        root.appendChild(item);
    }
    fill(m_commands, root);
}

int QPtzPresetListEditView::currentPreset() const
{
    const QString object = m_presets->selectedObject();
    if (!object.startsWith(kPresetPrefix))
        return -1;
    bool ok = false;
    const int preset = object.section(QLatin1Char('.'), 2, 2).toInt(&ok);
    // A provider's negative number is no preset the dialog could name either.
    return ok && preset >= 0 ? preset : -1;
}

void QPtzPresetListEditView::sendName(int preset, const QString& name)
{
    if (!m_video)
        return;
    IfPtzSetPresetNameCmd* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().preset = preset;
    cmd->req().name = name;
    m_video->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}

void QPtzPresetListEditView::addPreset()
{
    QSetPresetNameDialog dialog;
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    if (dialog.preset() == -1) {
        QViewHooks::message(
            QMessageBox::Warning, this, tr("Error"), tr("Preset must be a number!"), QMessageBox::Ok);
        return;
    }
    sendName(dialog.preset(), dialog.name());
}

void QPtzPresetListEditView::editPreset()
{
    const int preset = currentPreset();
    if (preset < 0)
        return;
    QSetPresetNameDialog dialog;
    QTreeWidgetItem* item = m_presets->currentItem();
    dialog.setEditMode(preset, item ? item->text(0) : QString());
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    sendName(preset, dialog.name());
}

void QPtzPresetListEditView::removePreset()
{
    const int preset = currentPreset();
    if (!m_video || preset < 0)
        return;
    IfPtzDelPresetNameCmd* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().preset = preset;
    m_video->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}

void QPtzPresetListEditView::contextMenuForItem(const QString& object)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const auto icon
        = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name), 0) : QIcon(); };
    QMenu menu(this);
    QAction* edit = nullptr;
    if (object.startsWith(QLatin1String("PtzPreset.")))
        edit = menu.addAction(icon("edit"), tr("Edit name..."));
    QAction* changeIconAction = menu.addAction(icon("icon"), tr("Change icon..."));
    QAction* shortcut = menu.addAction(icon("keyboard"), tr("Assign shortcut ..."));
    QAction* chosen = QViewHooks::runMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (chosen == edit)
        editPreset();
    else if (chosen == changeIconAction)
        changeIcon(object);
    else if (chosen == shortcut)
        assignShortcut(object);
}

void QPtzPresetListEditView::changeIcon(const QString& object)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return;
    QGetIconDialog dialog(icons, this, QString());
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    const QString key = iconKey(object);
    if (dialog.iconName().isEmpty())
        icons->removeIconAlias(key);
    else
        icons->setIconAlias(key, dialog.iconName());
    refreshPresets();
    refreshCommands();
}

void QPtzPresetListEditView::assignShortcut(const QString& object)
{
    QObject* plugin
        = m_app && m_app->plugins() ? m_app->plugins()->object(QStringLiteral("ShortcutsKeyboard")) : nullptr;
    if (auto* shortcuts = qobject_cast<ActionShortcutManagerInterface*>(plugin))
        shortcuts->assignShortcut(object, this);
}
