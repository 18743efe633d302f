#pragma once

#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

class HuxInterface;
class QDomElement;

// An action of an item-XML menu: the engine object it stands for.
class QXmlAction : public QAction
{
    Q_OBJECT

public:
    QXmlAction(const QIcon& icon, const QString& object, const QString& text, QMenu* parent);
    QString object() const { return m_object; }

private:
    QString m_object;
};

// A menu filled from item XML: leaves are actions, elements with children are sub-menus.
class QXmlMenu : public QMenu
{
    Q_OBJECT

public:
    // Deeper menus are not filled (the same limit as the item trees).
    static constexpr int MaxDepth = 32;

    // managedActions: leaves are actions of the action manager named by their "object".
    QXmlMenu(HuxInterface* app, QWidget* parent = nullptr, bool managedActions = false);

    // False (and an empty menu) when the menu nests deeper than MaxDepth.
    virtual bool setContent(const QDomElement& element);
    // From text; a DTD or entities parse as nothing.
    bool setContent(const QString& xml);

private:
    bool fill(const QDomElement& element, int depth);
    QIcon icon(const QString& name) const;

    HuxInterface* m_app;
    bool m_managedActions;
};
