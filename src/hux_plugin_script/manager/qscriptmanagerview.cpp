#include "manager/qscriptmanagerview.h"

#include "interfaces/huxscriptmanagerinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "manager/qgeticondialog.h"
#include "qscriptmodal.h"
#include "ui_qscriptmanagerview.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

QScriptManagerView::QScriptManagerView(
    HuxScriptManagerInterface* scriptManager, IconManagerInterface* icons, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::QScriptManagerViewClass>())
    , m_scriptManager(scriptManager)
    , m_icons(icons)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window);
    connect(m_ui->editButton, &QPushButton::released, this, &QScriptManagerView::editScript);
    connect(m_ui->addButton, &QPushButton::released, this, &QScriptManagerView::addScript);
    connect(m_ui->deleteButton, &QPushButton::released, this, &QScriptManagerView::delScript);
    connect(m_ui->renameButton, &QPushButton::released, this, &QScriptManagerView::renameScript);
    connect(m_ui->iconButton, &QPushButton::released, this, &QScriptManagerView::onIconButton);
    connect(m_ui->editGlobalButton, &QPushButton::released, this, &QScriptManagerView::editGlobalScript);
    connect(m_ui->startGlobalButton, &QPushButton::pressed, this, &QScriptManagerView::startGlobalScript);
    connect(m_ui->stopGlobalButton, &QPushButton::pressed, this, &QScriptManagerView::stopGlobalScript);
    updateList();
    if (auto* object = dynamic_cast<QObject*>(m_scriptManager)) {
        connect(object, SIGNAL(scriptListChanged()), this, SLOT(updateList()));
        connect(object, SIGNAL(globalScriptStarted(bool)), m_ui->stopGlobalButton, SLOT(setEnabled(bool)));
        connect(object, SIGNAL(globalScriptStarted(bool)), m_ui->startGlobalButton, SLOT(setDisabled(bool)));
    }
    const bool started = m_scriptManager && m_scriptManager->isGlobalStarted();
    m_ui->stopGlobalButton->setEnabled(started);
    m_ui->startGlobalButton->setDisabled(started);
}

QScriptManagerView::~QScriptManagerView() = default;

void QScriptManagerView::showManager()
{
    // A plain top-level window opens in the normal layer, under an editor kept on top: it would
    // block the editor from beneath it, out of sight. It takes the editor's hint on every opening
    // (the editor cannot change its own while this modal window is up).
    const bool onTop
        = parentWidget() && parentWidget()->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    activateWindow();
    showNormal();
    updateList();
}

void QScriptManagerView::updateList()
{
    m_ui->listWidget->clear();
    if (!m_scriptManager)
        return;
    QStringList names = m_scriptManager->scriptList();
    names.sort(Qt::CaseSensitive);
    for (const QString& name : names) {
        const QIcon icon = m_icons ? m_icons->icon(m_scriptManager->scriptIcon(name)) : QIcon();
        m_ui->listWidget->addItem(new QListWidgetItem(icon, name));
    }
}

void QScriptManagerView::warn(const QString& text)
{
    QScriptModal::box(m_loops, QMessageBox::Warning, this, tr("Warning!"), text, QMessageBox::Ok);
}

QString QScriptManagerView::selectedScript()
{
    QListWidgetItem* item = m_ui->listWidget->currentItem();
    if (!item) {
        warn(tr("No script was selected!"));
        return QString();
    }
    return item->text();
}

void QScriptManagerView::addScript()
{
    QString name;
    QPointer<QScriptManagerView> self = this;
    if (!QScriptModal::getText(m_loops, this, tr("Add script"), tr("New script name:"), name) || !self
        || name.isEmpty() || !m_scriptManager)
        return;
    m_scriptManager->setScript(name, QString());
    emit editionRequested(name);
}

void QScriptManagerView::delScript()
{
    const QString name = selectedScript();
    if (name.isEmpty() || !m_scriptManager)
        return;
    QPointer<QScriptManagerView> self = this;
    if (QScriptModal::box(m_loops, QMessageBox::Question, this, tr("Delete script"),
            tr("Are you sure you want to delete script: %1?").arg(name), QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes
        || !self)
        return;
    if (!m_scriptManager->deleteScript(name))
        warn(tr("Unable to delete script!"));
}

void QScriptManagerView::editScript()
{
    const QString name = selectedScript();
    if (!name.isEmpty())
        emit editionRequested(name);
}

void QScriptManagerView::renameScript()
{
    const QString old = selectedScript();
    if (old.isEmpty() || !m_scriptManager)
        return;
    QString name = old;
    QPointer<QScriptManagerView> self = this;
    if (!QScriptModal::getText(m_loops, this, tr("Add script"), tr("New script name:"), name) || !self
        || name.isEmpty() || name == old)
        return;
    m_scriptManager->setScript(name, m_scriptManager->script(old));
    m_scriptManager->setScriptIcon(name, m_scriptManager->scriptIcon(old));
    m_scriptManager->deleteScript(old);
}

void QScriptManagerView::editGlobalScript() { emit editionRequested(QStringLiteral("global")); }

void QScriptManagerView::onIconButton()
{
    const QString name = selectedScript();
    if (name.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A child of this dialog, gone when the choice is made (or with this dialog, under its loop).
    auto* dialog = new QGetIconDialog(m_icons, this);
    QApplication::restoreOverrideCursor();
    QIcon icon;
    QString iconName;
    QPointer<QScriptManagerView> self = this;
    if (QScriptModal::run(m_loops, dialog, [&](QDialog*) {
            icon = dialog->chosenIcon;
            iconName = dialog->chosenIconName;
        }) != QDialog::Accepted
        || !self)
        return;
    // The list may have been rebuilt while the dialog ran: the current item, not the old pointer.
    if (QListWidgetItem* item = m_ui->listWidget->currentItem())
        item->setIcon(icon);
    if (m_scriptManager)
        m_scriptManager->setScriptIcon(name, iconName);
}

void QScriptManagerView::startGlobalScript()
{
    if (m_scriptManager && !m_scriptManager->startGlobal())
        warn(tr("Unable to start global script!"));
}

void QScriptManagerView::stopGlobalScript()
{
    if (m_scriptManager && !m_scriptManager->stopGlobal())
        warn(tr("Unable to stop global script!"));
}
