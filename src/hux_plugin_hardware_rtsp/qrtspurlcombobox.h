#pragma once

#include <QtCore/QPair>
#include <QtWidgets/QComboBox>

class QRtspTemplateModel;
class QTreeView;

// An editable URL field whose drop-down is a tree of the view's URL templates (URL and comment),
// over a template model it shares with the view's other URL fields. Each field keeps its own
// chosen row and folding; the shared rows are built once and destroyed once.
class QRtspUrlComboBox : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int MinPopupWidth = 150;
    // From this many rows (both levels) the drop-down keeps a usable height while folded.
    static constexpr int LargeTreeItems = 64;

    explicit QRtspUrlComboBox(QRtspTemplateModel* templates, QWidget* parent = nullptr);

    QRtspTemplateModel* templates() const { return m_templates; }
    QTreeView* tree() const { return m_tree; }
    // The URL of the chosen template row; empty when none is chosen.
    QString selectedObject() const;
    // Chooses the template row of object (none for an empty or unknown one); the edit text becomes
    // the row's text, as a choice in the drop-down makes it.
    void setSelectedObject(const QString& object);
    // The drop-down's column widths for the rows in this field's fonts and style; measured from the
    // longest texts only, since measuring thousands of rows costs more than reading them.
    QPair<int, int> measureColumns() const;
    // The drop-down's columns, and the width it opens with (their sum and a margin).
    void setColumnWidths(const QPair<int, int>& widths);
    int popupWidth() const { return m_popupWidth; }

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;

signals:
    void showingPopup();

private:
    void templatesReset();

    QRtspTemplateModel* m_templates;
    QTreeView* m_tree;
    int m_popupWidth = MinPopupWidth;
};
