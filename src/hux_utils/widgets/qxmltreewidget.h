#pragma once

#include <QtCore/QRect>
#include <QtCore/QSet>
#include <QtWidgets/QTreeWidget>

class IconManagerInterface;
class QAbstractButton;
class QDomDocument;
class QDomElement;
class QDomNode;

// An item of an item-XML tree: the engine object it stands for.
class QXmlTreeWidgetItem : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType;
    explicit QXmlTreeWidgetItem(QTreeWidget* tree) : QTreeWidgetItem(tree, Type) { }
    explicit QXmlTreeWidgetItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, Type) { }
    QString object() const { return m_object; }
    void setObject(const QString& object) { m_object = object; }

private:
    QString m_object;
};

// Parses item or menu XML that came as text. A document with a DTD or entity references parses as
// nothing: such texts come from servers, and entities could blow up or reach outside files.
bool qParseItemXml(const QString& xml, QDomDocument* document);

// A tree of engine objects filled from item XML. Choices are reported as object names, never rows.
class QXmlTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    // Deeper trees fail to load as a whole: the loading recursion must stay far from the stack's end.
    static constexpr int MaxDepth = 32;

    explicit QXmlTreeWidget(QWidget* parent = nullptr, IconManagerInterface* icons = nullptr);
    ~QXmlTreeWidget() override;

    void setIconManager(IconManagerInterface* icons) { m_icons = icons; }
    IconManagerInterface* iconManager() const { return m_icons; }

    // Replaces the tree; false (and an empty tree) when an element is not "item" or nesting is too deep.
    bool setContent(const QDomElement& element, bool showRoot = false);
    // The rows of another tree, copied item for item (texts, icons, fonts, flags and objects).
    void copyContent(const QXmlTreeWidget& source);

    QString selectedObject() const;
    bool setSelectedObject(const QString& object);
    QXmlTreeWidgetItem* findItem(const QString& object) const;
    QString objectAt(int index) const;
    QStringList checkedObjects(const QString& excludedPrefix = QString()) const;
    void setCheckedObjects(const QSet<QString>& objects, const QString& excludedPrefix = QString());
    void setObjectsCheckState(const QSet<QString>& objects, Qt::CheckState state);
    // The same with the state first, as the event views call it.
    void setCheckStateOf(Qt::CheckState state, const QSet<QString>& objects) { setObjectsCheckState(objects, state); }
    void setCheckStateAll(Qt::CheckState state, const QString& excludedPrefix = QString(), bool includeEmpty = false);
    void setToolButton(QAbstractButton* button);
    QAbstractButton* toolButton() const { return m_toolButton; }

    // Texts that name no item of this tree may be dropped too.
    void setAcceptsForeignDrops(bool accept) { m_acceptsForeignDrops = accept; }
    bool acceptsForeignDrops() const { return m_acceptsForeignDrops; }
    bool itemsTextEditable() const { return m_itemsTextEditable; }
    QRect dropMarker() const { return m_dropMarker; }

public slots:
    void setItemsTextEditable(bool editable);

signals:
    void currentItemChanged(const QString& object);
    void itemTextEdited(const QString& object, const QString& text);
    void itemDroppedOnAnother(const QString& droppedObject, const QString& targetObject);
    void objectDropped(const QString& object);
    void itemRightClicked(const QString& object);
    void itemLeftClicked(const QString& object);
    void toolButtonClicked(const QString& object);
    void contextMenuRequested(const QString& object);

protected:
    virtual bool addItem(const QDomElement& element, QTreeWidgetItem* parent);
    virtual bool addChildItems(const QDomNode& node, QTreeWidgetItem* parent);
    virtual bool acceptsDrop(const QString& text);

    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    bool signalsOn() const { return m_signalsEnabled; }
    void setSignalsOn(bool on) { m_signalsEnabled = on; }
    QIcon itemIcon(const QString& name) const;

protected slots:
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onToolButtonClicked();

private:
    static QString objectOf(const QTreeWidgetItem* item);
    void placeToolButton(const QPoint& pos);

    bool m_acceptsForeignDrops = false;
    bool m_signalsEnabled = true;
    bool m_itemsTextEditable = false;
    QRect m_dropMarker;
    QAbstractButton* m_toolButton = nullptr;
    IconManagerInterface* m_icons = nullptr;
    // Nesting of addChildItems in progress, counted there so that overrides of addItem count too.
    int m_depth = 0;
};
