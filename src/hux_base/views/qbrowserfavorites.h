#pragma once

#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtWidgets/QAction>
#include <QtWidgets/QDialog>

class QPushButton;
class QTableWidget;

// The web browser's bookmarks: name -> address, in name order (case-sensitive).
using QBrowserFavorites = QMap<QString, QVariant>;

// One bookmark of the browser's menu; triggering it hands on its address.
class QBrowserFavoritesAction : public QAction
{
    Q_OBJECT

public:
    QBrowserFavoritesAction(const QString& name, const QString& address, const QIcon& icon, QObject* parent);
    QString address() const { return m_address; }

signals:
    void triggered(const QString& address);

public slots:
    void onTriggered();

private:
    QString m_address;
};

// The bookmark manager: a table of names and addresses over a working copy of the bookmarks.
class QBrowserFavoritesDialog : public QDialog
{
    Q_OBJECT

public:
    QBrowserFavoritesDialog(const QBrowserFavorites& favorites, QWidget* parent);

    QBrowserFavorites favorites() const { return m_favorites; }
    bool isChanged() const { return m_changed; }
    QTableWidget* table() const { return m_table; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

public slots:
    void updateMapForItem(int row, int column);
    void addNewFavorite();
    void updateRemoveButtonStatus();
    void removeSelectedItems();

private:
    void fill();

    QBrowserFavorites m_favorites;
    QTableWidget* m_table = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    bool m_filling = false;
    bool m_changed = false;
};
