#pragma once

#include <QtWidgets/QComboBox>

class IconManagerInterface;
class QDomElement;
class QXmlTreeWidget;

// A combo box whose pop-up is an item-XML tree; reports the chosen object name.
class QXmlComboBox : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int MinPopupWidth = 150;
    // From this many items (all levels) a tree opens collapsed.
    static constexpr int LargeTreeItems = 64;

    explicit QXmlComboBox(QWidget* parent = nullptr, IconManagerInterface* icons = nullptr);

    void setIconManager(IconManagerInterface* icons);
    QString selectedObject() const;
    QString objectAt(int index) const;
    QXmlTreeWidget* tree() const { return m_tree; }
    int popupWidth() const { return m_popupWidth; }
    void setCollapseLargeTrees(bool collapse) { m_collapseLargeTrees = collapse; }

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void testWidget();
    void setSelectedObject(const QString& object);
    void setSelectedObjectNoSignals(const QString& object);
    bool setContent(const QString& xml, bool showRoot = false, bool keepSelection = false);
    bool setContent(const QDomElement& items, bool showRoot = false, bool keepSelection = false);
    // The same, where sameAs was filled from the same items with the same showRoot: when it looks
    // like this one (style, fonts, icons, indentation), its rows and widths are copied instead of
    // being built and measured again.
    bool setContent(const QDomElement& items, bool showRoot, bool keepSelection, const QXmlComboBox* sameAs);

signals:
    void currentItemChanged(const QString& object);
    void showingPopup();

private slots:
    void onItemActivated(int index);

private:
    void alignToTree();
    // A row without an object is a folder of the list, which cannot be chosen: the current row
    // moves to the first row below it that has an object; whether it moved.
    bool leaveFolder();
    bool looksLike(const QXmlComboBox& other) const;

    bool m_signalsEnabled = true;
    bool m_collapseLargeTrees = true;
    // How the rows were last filled: a copy needs the same root and a successful fill.
    bool m_filledWithRoot = false;
    bool m_filled = false;
    int m_popupWidth = MinPopupWidth;
    QXmlTreeWidget* m_tree;
    IconManagerInterface* m_icons;
};
