#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class PersonControllerInterface;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Draws each person row of the list as a card: avatar, status icon, name, description, and boxes
// for the plate and the card id. Texts are drawn as plain text.
class QServerListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    QServerListDelegate(QTreeWidget* tree, HuxInterface* app);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the avatar is drawn in a row's rectangle.
    static QRect avatarRect(const QRect& row);

private:
    QTreeWidget* m_tree = nullptr;
    QPixmap m_user;
    QFont m_nameFont;
    QFont m_smallFont;
    QFont m_valueFont;
};

// The persons database of one server ("PersonListView", or "PersonListView..<server>"): a
// searchable list of cards with buttons to add, edit and remove persons and to change the
// server's pictures folder while the list is editable.
class QPersonListView : public QWidget
{
    Q_OBJECT

public:
    enum Column { FirstName, LastName, CardId, Plate, Status, Description, ExternalId, Picture, ColumnCount };

    QPersonListView(const QString& defaultServer, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QPersonListView() override;

    QString server() const { return m_server; }
    PersonControllerInterface* controller() const { return m_controller; }
    // The server of a view name: what follows its first ".."; the default server when empty.
    static QString serverOf(const QString& viewName, const QString& defaultServer);
    static QString statusText(int status);
    static QString statusIcon(int status);
    // Whether a row's texts match a simplified search text.
    static bool matches(const QTreeWidgetItem* row, const QString& text);

    QTreeWidget* treeWidget() const { return m_tree; }
    QLineEdit* findEdit() const { return m_findText; }
    QPushButton* findButton() const { return m_findButton; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* changeImagesDirButton() const { return m_changeDir; }
    // Says that no server offers a person list, in the list's place.
    QLabel* infoLabel() const { return m_infoLabel; }

public slots:
    // Also when the server's offer of a list changes.
    void onPersonListChanged();
    void addClicked();
    void editClicked();
    void removeClicked();
    void findText();
    void editPerson(QTreeWidgetItem* item);
    void changeImagesDirClicked();
    // The cards in sight get their person's picture, asked for once per row and refill.
    void fetchVisiblePictures();
    void onPictureArrived(qint64 id);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void schedulePictures();
    // The list, or the text in its place when the controller's server offers none.
    void showAvailability();

    HuxInterface* m_app = nullptr;
    QString m_server;
    PersonControllerInterface* m_controller = nullptr;
    QLineEdit* m_findText = nullptr;
    QPushButton* m_findButton = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_changeDir = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_infoLabel = nullptr;
    bool m_picturesScheduled = false;
};
