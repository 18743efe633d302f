#include "dialogs/qmodalprompts.h"

#include "dialogs/qmodalloops.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QPointer>
#include <QtWidgets/QInputDialog>

namespace QModalPrompts {

namespace {

// Runs dialog through the seam; read is called only when it was accepted and still exists. The
// dialog is deleted here unless its parent took it already.
template <typename Dialog, typename Read>
bool run(Dialog* made, Read read)
{
    QPointer<Dialog> dialog = made;
    const bool accepted = QModalLoops::execDialog(dialog) == QDialog::Accepted && dialog;
    if (!dialog)
        return false;
    if (accepted)
        read(dialog.data());
    delete dialog.data();
    return accepted;
}

QString askFile(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
    QString* selectedFilter, QFileDialog::Options options, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    auto* dialog = new QFileDialog(parent, caption, directory, filter);
    dialog->setOptions(options);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    QString chosen;
    run(dialog, [&](QFileDialog* d) {
        chosen = d->selectedFiles().value(0);
        if (selectedFilter)
            *selectedFilter = d->selectedNameFilter();
    });
    return chosen;
}

void setOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace

QString openFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
    QString* selectedFilter, QFileDialog::Options options)
{
    return askFile(parent, caption, directory, filter, selectedFilter, options, QFileDialog::ExistingFile,
        QFileDialog::AcceptOpen);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
    QString* selectedFilter, QFileDialog::Options options)
{
    return askFile(
        parent, caption, directory, filter, selectedFilter, options, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString existingDirectory(QWidget* parent, const QString& caption, const QString& directory, QFileDialog::Options options)
{
    return askFile(parent, caption, directory, QString(), nullptr, options, QFileDialog::Directory,
        QFileDialog::AcceptOpen);
}

QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
    const QString& text, bool* ok, Qt::WindowFlags flags)
{
    QInputDialog* dialog = QViewHooks::makeTextPrompt(parent, title, label, text);
    dialog->setTextEchoMode(echo);
    if (flags)
        dialog->setWindowFlags(flags);
    QString answer;
    setOk(ok, run(dialog, [&](QInputDialog* d) { answer = d->textValue(); }));
    return answer;
}

int getInt(QWidget* parent, const QString& title, const QString& label, int value, int minimum, int maximum,
    int step, bool* ok)
{
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setIntRange(minimum, maximum);
    dialog->setIntValue(value);
    dialog->setIntStep(step);
    int answer = value;
    setOk(ok, run(dialog, [&](QInputDialog* d) { answer = d->intValue(); }));
    return answer;
}

QString getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items, int current,
    bool editable, bool* ok)
{
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setComboBoxItems(items);
    dialog->setTextValue(items.value(current));
    dialog->setComboBoxEditable(editable);
    QString answer;
    setOk(ok, run(dialog, [&](QInputDialog* d) { answer = d->textValue(); }));
    return answer;
}

} // namespace QModalPrompts
