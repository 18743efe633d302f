#pragma once

#include <QtWidgets/QDialog>

class HuxInterface;
class QIcon;
class QLabel;

// The pop-up that captures one key (with its modifiers) for a shortcut. Keyboard shortcuts do not
// fire while it exists, so the key pressed for it reaches only the dialog.
class QActionShortcutDialog : public QDialog
{
    Q_OBJECT

public:
    // The parent is not used: the pop-up is a window of its own.
    QActionShortcutDialog(HuxInterface* app, QWidget* parent, Qt::WindowFlags flags);
    ~QActionShortcutDialog() override;

    void setText(const QString& text);
    void setIcon(const QIcon& icon);
    // Qt key | keyboard modifiers; meaningful once accepted. Escape alone is 0x1000000.
    int capturedKey() const { return m_capturedKey; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setShortcutsEnabled(bool enabled);

    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QLabel* m_promptLabel = nullptr;
    int m_capturedKey = 0;
    HuxInterface* m_app = nullptr;
};
