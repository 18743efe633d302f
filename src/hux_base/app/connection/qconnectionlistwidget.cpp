#include "app/connection/qconnectionlistwidget.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "app/connection/qconnectionaddressbook.h"
#include "app/connection/qconnectioneditwidget.h"
#include "app/connection/qconnectionlistitemwidget.h"
#include "app/connection/qconnectionmanager.h"
#include "qcoreutils.h"
#include "dialogs/qmodalprompts.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMessageBox>

namespace {
// Tiles start one after another.
constexpr int TileDelay = 50;
} // namespace

QConnectionListWidget::QConnectionListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setViewMode(QListView::ListMode);
    setSpacing(0);
    setLayoutMode(QListView::Batched);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragDropMode(QAbstractItemView::InternalMove);
    setObjectName(QStringLiteral("connectAddressBookWidget"));
}

void QConnectionListWidget::setup(HuxInterface* app)
{
    m_app = app;
    auto* manager = app ? dynamic_cast<QConnectionManager*>(app->connection()) : nullptr;
    m_addressBook = manager ? manager->addressBook() : nullptr;
    if (m_addressBook)
        connect(m_addressBook, &QConnectionAddressBook::addressListChanged, this,
            &QConnectionListWidget::refreshAddressList);
    refreshAddressList();
}

void QConnectionListWidget::refreshAddressList()
{
    clear();
    const int count = m_addressBook ? m_addressBook->count() : 0;
    for (int i = 0; i < count; ++i) {
        const QConnectionAddress newAddress = m_addressBook->at(i);
        Q_ASSERTL(newAddress.isValid());
        auto* item = new QListWidgetItem(this);
        auto* tile = new QConnectionListItemWidget(m_app, this, newAddress, i * TileDelay);
        item->setSizeHint(QSize(300, 150));
        setItemWidget(item, tile);
        // Queued: the slots open dialogs and rebuild the list, and so delete the tile that asked.
        connect(tile, &QConnectionListItemWidget::configTriggered, this, [this](const QConnectionAddress& a) {
            QTimer::singleShot(0, this, [this, a] { onEditAddress(a); });
        });
        connect(tile, &QConnectionListItemWidget::deleteTriggered, this, [this](const QConnectionAddress& a) {
            QTimer::singleShot(0, this, [this, a] { onRemoveAddress(a); });
        });
        connect(
            tile, &QConnectionListItemWidget::connectTriggered, this, [this](const QConnectionAddress& a) {
                QTimer::singleShot(0, this, [this, a] { onConnect(a); });
            });
    }
    auto* addItem = new QListWidgetItem(this);
    addItem->setFlags(Qt::ItemIsEnabled);
    addItem->setSizeHint(QSize(300, 150));
    auto* addTile = new QConnectionListItemWidget(m_app, this, count * TileDelay);
    setItemWidget(addItem, addTile);
    connect(addTile, &QConnectionListItemWidget::addItemTriggered, this,
        [this] { QTimer::singleShot(0, this, &QConnectionListWidget::onAddAddress); });
}

bool QConnectionListWidget::adminLogin()
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->checkAccess(this);
}

bool QConnectionListWidget::checkProfilePassword(QWidget* parent, const QConnectionAddress& address)
{
    if (address.protectPassword().isEmpty())
        return true;
    for (;;) {
        bool ok = false;
        const QString text = QModalPrompts::getText(parent, tr("This profile is password protected."),
            tr("Enter password:"), QLineEdit::Password, QString(), &ok,
            Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        if (!ok || text.isEmpty())
            return false;
        if (text == address.protectPassword())
            return true;
        QHuxUtils::showMessage(QMessageBox::Warning, parent, tr("This profile is protected"),
            tr("Invalid password!"), QMessageBox::Ok);
    }
}

bool QConnectionListWidget::checkListPassword(const QConnectionAddress& address)
{
    // With administrator protection the login before every change takes the profile password's place.
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (admin && admin->isEnabled())
        return true;
    return checkProfilePassword(this, address);
}

void QConnectionListWidget::onConnect(const QConnectionAddress& address) { emit connectAddress(address); }

void QConnectionListWidget::onAddAddress()
{
    if (!adminLogin())
        return;
    QConnectionAddress address;
    address.m_id = createUniqueName(QStringLiteral("connection"));
    address.m_port = 4321;
    address.m_description = tr("New profile ...");
    // The branding's logo, as the demonstration profile has its own: a profile without a picture was
    // a blank tile beside its name; the dialog shows the path, which the operator may change.
    address.m_imagePath = QStringLiteral("icons:/dealer/logo.png");
    QConnectionEditWidget dialog(parentWidget());
    dialog.setEditMode(true);
    dialog.setAddress(address);
    dialog.setSave([this](const QConnectionAddress& added) {
        return !m_addressBook || m_addressBook->add(added) ? QString() : m_addressBook->writeError();
    });
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    tellPasswordNotKept();
    emit addressAdded(dialog.address());
}

void QConnectionListWidget::onEditAddress(const QConnectionAddress& address)
{
    if (!adminLogin() || !checkListPassword(address))
        return;
    QConnectionEditWidget dialog(parentWidget());
    dialog.setEditMode(true);
    dialog.setAddress(address);
    dialog.setSave([this, id = address.id()](const QConnectionAddress& edited) {
        const int index = m_addressBook ? m_addressBook->indexOf(id) : -1;
        if (!Q_ASSERTL(index != -1) || m_addressBook->replace(index, edited))
            return QString();
        return m_addressBook->writeError();
    });
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted || !m_addressBook)
        return;
    tellPasswordNotKept();
    emit contentChanged();
}

void QConnectionListWidget::tellPasswordNotKept()
{
    const QString reason = m_addressBook ? m_addressBook->passwordError() : QString();
    if (reason.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Login password not kept"),
        tr("The login password cannot be kept on this computer (%1). It is used until Hux closes; enter it "
           "again at the next start.")
            .arg(reason),
        QMessageBox::Ok, parentWidget());
    box.setObjectName(QStringLiteral("passwordNotKeptBox"));
    QHuxUtils::placeOnScreenOf(&box, this);
    QModalLoops::execDialog(&box);
}

void QConnectionListWidget::onRemoveAddress(const QConnectionAddress& address)
{
    if (!adminLogin() || !checkListPassword(address) || !m_addressBook)
        return;
    const int index = m_addressBook->indexOf(address.id());
    if (index == -1)
        return;
    QMessageBox box(QMessageBox::Question, tr("Hux"), tr("Are you sure you want to remove this item ?"),
        QMessageBox::Ok | QMessageBox::Cancel);
    QHuxUtils::placeOnScreenOf(&box, this);
    if (QModalLoops::execDialog(&box) != QMessageBox::Ok)
        return;
    if (!m_addressBook->remove(index)) {
        tellNotSaved();
        return;
    }
    emit contentChanged();
}

void QConnectionListWidget::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (QListWidgetItem* hit = itemAt(event->pos()))
        m_currentlyMovedIndex = row(hit);
}

void QConnectionListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    // A release the tile passes back up (not a click) ends here.
    if (m_forwarding)
        return;
    // A tile passes its press on to the list (for dragging), so the list holds the mouse and gets
    // the release: it goes on to the tile under it, which judges the click against its own press.
    QListWidgetItem* hit = itemAt(event->pos());
    auto* tile = hit ? qobject_cast<QConnectionListItemWidget*>(itemWidget(hit)) : nullptr;
    if (!tile)
        return;
    QMouseEvent release(event->type(), tile->mapFrom(viewport(), event->pos()), event->windowPos(),
        event->screenPos(), event->button(), event->buttons(), event->modifiers());
    m_forwarding = true;
    QCoreApplication::sendEvent(tile, &release);
    m_forwarding = false;
}

void QConnectionListWidget::dropEvent(QDropEvent* event)
{
    QListWidget::dropEvent(event);
    QListWidgetItem* target = itemAt(event->pos());
    moveToRow(target ? row(target) : -1);
}

void QConnectionListWidget::moveToRow(int targetRow)
{
    const int from = m_currentlyMovedIndex;
    m_currentlyMovedIndex = -1;
    const int profiles = m_addressBook ? m_addressBook->count() : 0;
    if (from >= 0 && targetRow >= 0 && profiles > 0 && adminLogin())
        if (!m_addressBook->move(from, qBound(0, targetRow, profiles - 1)))
            tellNotSaved();
    refreshAddressList();
}

void QConnectionListWidget::tellNotSaved()
{
    // Said from the event loop: a drop's handler runs no box of its own.
    const QString why = m_addressBook ? m_addressBook->writeError() : QString();
    QTimer::singleShot(0, this, [this, why] {
        QViewHooks::message(QMessageBox::Critical, this, tr("Profile not saved"),
            tr("The list of profiles cannot be saved: %1.").arg(why), QMessageBox::Ok);
    });
}
