#pragma once

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QDialog>
#include <QtXml/QDomDocument>

class HuxInterface;
class QAction;
class QIcon;
class LocalSettingsInterface;
class QCompleter;
class QDomElement;
class QLabel;
class QLineEdit;
class QQuickAccessManager;
class QTimer;
class QuickAccessItemInterface;

// The numbered rows of one quick-access item: the number, then the entry's text and icon, which
// follow the entry's live action when there is one. A row's action is made when the row's text or
// icon is first asked for (a view showing it, the feedback tip): a list of a thousand layouts shows
// a few dozen rows, and making and deleting an action per entry was most of each show's cost.
class QQuickAccessDialogModel : public QStandardItemModel
{
    Q_OBJECT
public:
    QQuickAccessDialogModel(HuxInterface* app, QObject* parent);
    ~QQuickAccessDialogModel() override;
    void appendEntry(const QDomElement& entry);
    static void fill(QQuickAccessDialogModel* model, const QDomElement& parent, bool serverBound);

    // The styling every number cell shares, by role (invalid for other roles).
    QVariant numberStyle(int role) const;
    // The live action of an entry, made through the action manager; null when none can be made.
    QAction* makeAction(const QString& object, int row);
    QIcon entryIcon(const QString& name) const;

public slots:
    void actionChanged();

private:
    HuxInterface* m_app = nullptr;
    QVariant m_numberFont;
    QVariant m_numberSize;
    QVariant m_numberBackground;
    QVariant m_numberAlignment;
    // The documents of the entries the rows read, kept while the rows exist.
    QList<QDomDocument> m_documents;
};

// The pop-up that takes the typed number of an entry and runs it.
class QQuickAccessDialog : public QDialog
{
    Q_OBJECT
public:
    QQuickAccessDialog(QQuickAccessManager* manager, HuxInterface* app, QWidget* parent = nullptr,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~QQuickAccessDialog() override;

    QLineEdit* numberField() const { return m_number; }
    QLabel* infoLabel() const { return m_info; }
    QLabel* deviceLabel() const { return m_device; }
    QCompleter* completer() const { return m_completer; }
    QTimer* invokeTimer() const { return m_invokeTimer; }
    QTimer* geometryTimer() const { return m_geometryTimer; }
    bool isPending() const { return m_pending; }
    QPoint storedPosition() const { return m_position; }
    // The text of the last feedback tip.
    QString lastFeedback() const { return m_feedback; }

public slots:
    void showQuickAccessDialog(const QString& id);
    void invokeQuickAccessFunction(int index);
    void invokeQuickAccessFunction();
    void saveGeometry();
    void startEditTimeout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void rebuildList();
    void feedback(const QString& text);

    HuxInterface* m_app = nullptr;
    bool m_pending = false;
    QPoint m_position;
    QPoint m_dragOrigin;
    bool m_dragging = false;
    QPointer<QQuickAccessManager> m_manager;
    QuickAccessItemInterface* m_item = nullptr;
    LocalSettingsInterface* m_settings = nullptr;
    QTimer* m_invokeTimer = nullptr;
    QTimer* m_geometryTimer = nullptr;
    QCompleter* m_completer = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_device = nullptr;
    QLineEdit* m_number = nullptr;
    QString m_feedback;
};
