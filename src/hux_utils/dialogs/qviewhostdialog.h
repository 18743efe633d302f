#pragma once

#include "qitemcontext.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QTabWidget>

class HuxInterface;
class QAbstractButton;
class QDialogButtonBox;
class QFrame;
class QScrollArea;
class QVBoxLayout;

// A registered view shown by name as a modal dialog. A view that can apply its changes sets the
// dialog's property "applyButton" and connects the dialog's apply() to its own apply slot. A view
// that acts on Close (a check that waits or asks) connects closePressed(), which comes while the
// dialog is still open, and never when the program's closing or another button ends the dialog.
class QViewHostDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxWidth = 1024;
    static constexpr int MaxHeight = 768;

    QViewHostDialog(const QString& viewName, const QString& title, HuxInterface* app, QWidget* parent = nullptr,
                    const QContextData& context = QContextData(), bool fullButtons = true);
    ~QViewHostDialog() override;

    // Called by a view within its apply slot when it refused what was to be applied (and said why):
    // OK then leaves the dialog open with the view's input. Null, or another host, is ignored.
    static void refuseApply(QObject* host);
    // The same for the dialog a view sits in (its window); nothing for a view hosted elsewhere.
    static void refuseApplyOf(const QWidget* view);

    QWidget* view() const { return m_view; }
    QString viewName() const { return m_viewName; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

signals:
    void apply();
    void closePressed();

public slots:
    void clicked(QAbstractButton* button);

private:
    void setupUi();

    QWidget* m_view = nullptr;
    QString m_viewName;
    QItemContext m_context;
    HuxInterface* m_app;
    QVBoxLayout* m_verticalLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_scrollContents = nullptr;
    QVBoxLayout* m_viewLayout = nullptr;
    QFrame* m_frame = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    bool m_applyRefused = false;
};

// A tab widget whose tab bar its owner may hide or show.
class QTabWidgetEx : public QTabWidget
{
    Q_OBJECT

public:
    explicit QTabWidgetEx(QWidget* parent = nullptr) : QTabWidget(parent) { }
    QTabBar* tabBar() const { return QTabWidget::tabBar(); }
};
