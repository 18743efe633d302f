#pragma once

#include <QtCore/QList>
#include <QtScript/QScriptValue>
#include <QtWidgets/QPlainTextEdit>

class IconManagerInterface;
class ModalLoopsInterface;
class QCompleter;
class QFindDialog;
class QMenu;
class QReplaceDialog;
class QScriptEngine;
class QScriptSyntaxHighlighter;

// The script text: highlighted JavaScript, completion of object members from the editor's live
// engine (typing "name." lists the members of what the name resolves to), a context menu with the
// host's icons, and find and replace through two modeless dialogs.
class QScriptTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit QScriptTextEdit(QWidget* parent = nullptr);
    ~QScriptTextEdit() override;

    void setIcons(IconManagerInterface* icons) { m_icons = icons; }
    // The host's seam the "not found" box and the context menu run through (null: their own loops).
    void setModalLoops(ModalLoopsInterface* loops) { m_loops = loops; }
    // The editor's current engine (not owned); the resolved chain belonged to the old one.
    void setEngine(QScriptEngine* engine);

    QScriptSyntaxHighlighter* highlighter() const { return m_highlighter; }
    QCompleter* completer() const { return m_completer; }
    QFindDialog* findDialog() const { return m_findDialog; }
    QReplaceDialog* replaceDialog() const { return m_replaceDialog; }
    // The context menu for the edit's state; the caller owns it.
    QMenu* createContextMenu();

    // The sorted names a completion offers for a value: enumerable own properties, the type names
    // of signal and slot signatures written as script types.
    static QStringList memberNames(const QScriptValue& value);
    // "print(QString)" -> "print(String)": whole type names inside the parentheses only.
    static QString scriptSignature(const QString& signature);
    static bool isEndOfWord(QChar c);

public slots:
    void showFindDialog();
    void showReplaceDialog();
    void findText();
    void replaceText();
    void insertCompletion(const QString& completion);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A style sheet or palette change re-colours the highlighting for the new background.
    void changeEvent(QEvent* event) override;

private:
    // The name that ends at the cursor (letters, digits, "_" and "$" before it in its line).
    QString nameBeforeCursor() const;
    QScriptValue resolveMember(const QString& name);
    // Places the popup below the cursor with the completions of the prefix (Qt hides it when none
    // is left); evenEmpty shows it empty there too.
    void showCompleter(bool evenEmpty = false);
    void notFound();

    IconManagerInterface* m_icons = nullptr;
    ModalLoopsInterface* m_loops = nullptr;
    QScriptSyntaxHighlighter* m_highlighter = nullptr;
    QFindDialog* m_findDialog = nullptr;
    QReplaceDialog* m_replaceDialog = nullptr;
    QScriptEngine* m_engine = nullptr;
    QCompleter* m_completer = nullptr;
    QList<QScriptValue> m_chain;
};
