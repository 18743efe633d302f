#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

class QWidget;

// Qt's static file and input prompts, each on the heap and run through QModalLoops::execDialog: the
// closing knows the prompt's loop, and a parent deleted meanwhile takes the dialog with it (Qt's
// static file prompts keep theirs on the stack, which would then be deleted twice). A prompt ended by
// the closing or by its parent's going counts as cancelled: an empty name or text, ok false (a
// number gives back value); nothing of a gone dialog is read. GUI thread only.
namespace QModalPrompts {

QString openFileName(QWidget* parent, const QString& caption = QString(), const QString& directory = QString(),
    const QString& filter = QString(), QString* selectedFilter = nullptr,
    QFileDialog::Options options = QFileDialog::Options());
QString saveFileName(QWidget* parent, const QString& caption = QString(), const QString& directory = QString(),
    const QString& filter = QString(), QString* selectedFilter = nullptr,
    QFileDialog::Options options = QFileDialog::Options());
QString existingDirectory(QWidget* parent, const QString& caption = QString(), const QString& directory = QString(),
    QFileDialog::Options options = QFileDialog::ShowDirsOnly);

// The prompt of QViewHooks::makeTextPrompt, with echo for passwords; flags as QInputDialog's.
QString getText(QWidget* parent, const QString& title, const QString& label,
    QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr,
    Qt::WindowFlags flags = Qt::WindowFlags());
int getInt(QWidget* parent, const QString& title, const QString& label, int value = 0, int minimum = -2147483647,
    int maximum = 2147483647, int step = 1, bool* ok = nullptr);
QString getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
    int current = 0, bool editable = true, bool* ok = nullptr);

} // namespace QModalPrompts
