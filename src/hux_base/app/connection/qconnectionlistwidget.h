#pragma once

#include "app/connection/qconnectionaddress.h"

#include <QtWidgets/QListWidget>

class HuxInterface;
class QConnectionAddressBook;

// The profiles of the address book as a grid of tiles, the add tile last. Every change to the book
// needs the administrator login first; tiles are reordered by dragging them.
class QConnectionListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit QConnectionListWidget(QWidget* parent = nullptr);

    // Takes the connection manager's address book and fills the list from it.
    void setup(HuxInterface* app);

    QConnectionAddressBook* addressBook() const { return m_addressBook; }
    int currentlyMovedIndex() const { return m_currentlyMovedIndex; }

    // The book's part of a drop: the tile pressed last moves to the row dropped on (-1: none),
    // clamped to the profiles, after the administrator check; the list is rebuilt in every case.
    void moveToRow(int row);

    // The profile password prompt: passes for an unprotected profile or the right password; a wrong
    // one is answered and asked again; an empty answer or cancel fails.
    static bool checkProfilePassword(QWidget* parent, const QConnectionAddress& address);

signals:
    void addressAdded(const QConnectionAddress& address);
    void connectAddress(const QConnectionAddress& address);
    void contentChanged();

public slots:
    void refreshAddressList();
    void onAddAddress();
    void onConnect(const QConnectionAddress& address);
    void onRemoveAddress(const QConnectionAddress& address);
    void onEditAddress(const QConnectionAddress& address);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The book refused a removal or a move: its list could not be written (the box says why).
    void tellNotSaved();
    bool adminLogin();
    // The profile password, unless the administrator login stands in for it.
    bool checkListPassword(const QConnectionAddress& address);
    // After a change of the book: a box saying why a typed login password was not stored.
    void tellPasswordNotKept();

    HuxInterface* m_app = nullptr;
    int m_currentlyMovedIndex = -1;
    bool m_forwarding = false;
    QConnectionAddressBook* m_addressBook = nullptr;
};
