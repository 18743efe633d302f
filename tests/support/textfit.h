#pragma once

// The texts of a window that a user sees cut at an edge: labels, check and radio buttons and, on
// request, every button with a text, the current texts of combo boxes and spin boxes, the tabs and the column
// headings; and the title a window manager's title bar cuts. For GUI tests (Qt Widgets).

#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace textfit {

struct Checks
{
    bool buttons = false; // every push and tool button that shows a text, not only check and radio
    bool fields = false; // the current text of each combo box, spin box and date field
    bool tabs = false; // each tab wholly on its bar, long enough for its icon and text
    bool headers = false; // each shown column heading at least its size hint
};

// The shown texts of window that do not fit their widget, as "objectName (need in room): text".
inline QStringList cutTexts(QWidget* window, Checks checks = Checks())
{
    QStringList cut;
    // Within the widget and within what its parents show of it: a label of the right size in a
    // header too short for it is cut at the header's edge.
    const auto roomOf = [](QWidget* widget) {
        const QRect shown = widget->visibleRegion().boundingRect();
        return QSize(qMin(widget->width(), shown.right() + 1), qMin(widget->height(), shown.bottom() + 1));
    };
    const auto report = [&cut](QWidget* widget, const QString& text, QSize need, QSize room) {
        if (need.width() > room.width() || need.height() > room.height())
            cut << QStringLiteral("%1 (%2x%3 in %4x%5): %6")
                       .arg(widget->objectName())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(text.left(60));
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QSize need = label->wordWrap()
            ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
            : label->sizeHint();
        report(label, label->text(), need, roomOf(label));
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        const bool checkable = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const auto* tool = qobject_cast<QToolButton*>(button);
        // A tool button's text is only its tool tip where it shows the icon alone.
        const bool shown = !tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
        if (checkable || (checks.buttons && shown))
            report(button, button->text(), button->sizeHint(), roomOf(button));
    }
    if (checks.fields) {
        for (QComboBox* combo : window->findChildren<QComboBox*>()) {
            if (!combo->isVisibleTo(window) || combo->currentText().isEmpty())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const QRect field = combo->style()->subControlRect(
                QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            int need = combo->fontMetrics().horizontalAdvance(combo->currentText());
            if (!combo->itemIcon(combo->currentIndex()).isNull())
                need += combo->iconSize().width() + 4;
            report(combo, combo->currentText(), QSize(need, 0), QSize(field.width(), 0));
        }
        for (QAbstractSpinBox* spin : window->findChildren<QAbstractSpinBox*>()) {
            auto* edit = spin->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"));
            if (!spin->isVisibleTo(window) || !edit || spin->text().isEmpty())
                continue;
            // The line edit's own side margins (2 px each).
            const int need = edit->fontMetrics().horizontalAdvance(spin->text()) + 4;
            report(spin, spin->text(), QSize(need, 0), QSize(edit->width(), 0));
        }
    }
    if (checks.tabs) {
        for (QTabBar* bar : window->findChildren<QTabBar*>()) {
            if (!bar->isVisibleTo(window))
                continue;
            const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast
                || bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
            for (int i = 0; i < bar->count(); ++i) {
                const QRect tab = bar->tabRect(i);
                int need = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
                if (!bar->tabIcon(i).isNull())
                    need += bar->iconSize().width();
                const int length = vertical ? tab.height() : tab.width();
                // Scrolled out of the bar counts as cut, as the user sees it.
                const QRect inside = tab & bar->rect();
                const int shown = vertical ? inside.height() : inside.width();
                report(bar, bar->tabText(i), QSize(need, 0), QSize(qMin(length, shown), 0));
            }
        }
    }
    if (checks.headers) {
        for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
            if (!header->isVisibleTo(window) || header->orientation() != Qt::Horizontal)
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                report(header, text, QSize(header->sectionSizeHint(i), 0), QSize(header->sectionSize(i), 0));
            }
        }
    }
    return cut;
}

// Room the window manager's title bar takes besides its text: openbox's window icon, iconify,
// maximise and close buttons with their padding (about 22 px each, with the label's margins).
constexpr int kTitleBarButtons = 100;

// The title's text as the title bar needs it: the application's font made bold (openbox's default
// title font is a bold sans of 8 points, a little smaller than that, so the estimate errs on the
// wide side) and the buttons. Empty when it fits the window's width.
inline QString cutTitle(QWidget* window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const int need = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarButtons;
    if (need <= window->width())
        return {};
    return QStringLiteral("title (%1 in %2): %3").arg(need).arg(window->width()).arg(window->windowTitle());
}

} // namespace textfit
