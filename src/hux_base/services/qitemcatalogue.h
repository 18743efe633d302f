#pragma once

#include <QtCore/QList>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

// The catalogue of the view and action registries: a root "item" element, never inserted into its
// document, with category elements ("category", "text", "icon") and their entries ("object", ...).
// Categories keep the order they were added in, entries the order of registration.
class QItemCatalogue
{
public:
    QItemCatalogue();

    QDomElement root() const { return m_root; }
    QDomElement category(const QString& name) const;
    QDomElement entry(const QString& object) const;
    QDomElement categoryOf(const QString& object) const;
    bool hasCategories() const;
    bool addCategory(const QString& name, const QString& text, const QString& icon);
    bool removeCategory(const QString& name);
    void appendEntry(QDomElement category, const QString& object, const QString& text, const QString& icon,
        const QString* description);
    void removeEntry(const QString& object);
    // Shallow copies of every category element, appended to the parent.
    void copyCategories(QDomNode& parent) const;
    // The category elements whose key is the name, or every one for an empty name.
    QList<QDomElement> categories(const QString& name) const;
    // A copy of the element without its children, made in the parent's document when it has one.
    static QDomElement shallowCopy(const QDomElement& element, QDomNode& parent);

private:
    QDomDocument m_document;
    QDomElement m_root;
};

// The part of a view or action name that chooses its factory: up to the first ".".
QString factoryKey(const QString& name);
