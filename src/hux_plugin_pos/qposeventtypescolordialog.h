#pragma once

#include "pos/qposrecords.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// "Set critical POS events": which supported event types are critical, and their colour.
class QPosEventTypesColorDialog : public QDialog
{
    Q_OBJECT

public:
    QPosEventTypesColorDialog(const QColor& color, const QSet<int>& criticalTypes, const QStringList& names,
        const QList<QPosEventTypeInfo>& configs, QWidget* parent = nullptr);

    QSet<int> criticalTypes() const { return m_critical; }
    QColor chosenColor() const { return m_color; }
    QListWidget* typesList() const { return m_list; }
    QPushButton* colorButton() const { return m_colorButton; }

    // The name of a type as the POS views show it: translated in "posevents.xml", "(?)" past the list.
    static QString typeName(const QStringList& names, int type);

    // How the colour chooser is asked; tests answer in place of the user (an invalid colour: cancelled).
    using ColorChooser = std::function<QColor(const QColor& current, QWidget* parent)>;
    static void setColorChooser(ColorChooser chooser);

public slots:
    void accept() override;
    void editColor();

private:
    void showSwatch();

    QColor m_color;
    QSet<int> m_critical;
    QListWidget* m_list = nullptr;
    QPushButton* m_colorButton = nullptr;
    QLabel* m_colorLabel = nullptr;
};
