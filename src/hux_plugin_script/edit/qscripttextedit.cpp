#include "edit/qscripttextedit.h"

#include "edit/qfinddialog.h"
#include "edit/qscriptsyntaxhighlighter.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/modalloopsinterface.h"
#include "qscriptmodal.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringListModel>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtScript/QScriptEngine>
#include <QtScript/QScriptValueIterator>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <memory>

QScriptTextEdit::QScriptTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFont(QFont(QStringLiteral("Courier"), 10));
    m_highlighter = new QScriptSyntaxHighlighter(document());
    m_highlighter->setBackground(palette().color(QPalette::Base));
    m_findDialog = new QFindDialog(this);
    m_replaceDialog = new QReplaceDialog(this);
    m_completer = new QCompleter(this);
    m_completer->setWidget(this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setModel(new QStringListModel(m_completer));
    m_completer->popup()->setFont(QFont(QStringLiteral("Courier"), 10));
    m_completer->popup()->setObjectName(QStringLiteral("scriptCompleterPopup"));
    connect(m_completer, QOverload<const QString&>::of(&QCompleter::activated), this,
        &QScriptTextEdit::insertCompletion);
    connect(m_findDialog, &QDialog::accepted, this, &QScriptTextEdit::findText);
    connect(m_replaceDialog, &QDialog::accepted, this, &QScriptTextEdit::replaceText);
}

QScriptTextEdit::~QScriptTextEdit() = default;

void QScriptTextEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_highlighter->setBackground(palette().color(QPalette::Base));
}

void QScriptTextEdit::setEngine(QScriptEngine* engine)
{
    m_chain.clear();
    m_engine = engine;
}

bool QScriptTextEdit::isEndOfWord(QChar c)
{
    static const QString endOfWord = QStringLiteral(" @\"~!#$%^&*()_+{}|:<>?,/;'[]\\-=");
    return endOfWord.contains(c);
}

QString QScriptTextEdit::scriptSignature(const QString& signature)
{
    const int open = signature.indexOf(QLatin1Char('('));
    const int close = signature.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return signature;
    struct Rewrite
    {
        const char* from;
        const char* to;
    };
    // The order matters: list types before their element types.
    static const Rewrite rewrites[] = { { "QStringList", "Array" }, { "QObjectList", "Array" },
        { "QList<int>", "Array" }, { "QString", "String" }, { "int", "Number" }, { "float", "Number" },
        { "double", "Number" }, { "qreal", "Number" }, { "QObject", "Object" }, { "QWidget", "Object" },
        { "QDate", "Date" }, { "QRegExp", "RegExp" }, { "bool", "Boolean" } };
    static const auto patterns = [] {
        QVector<QRegularExpression> list;
        for (const Rewrite& rewrite : rewrites)
            list.append(
                QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])")
                                       .arg(QRegularExpression::escape(QLatin1String(rewrite.from)))));
        return list;
    }();
    QString parameters = signature.mid(open + 1, close - open - 1);
    for (int i = 0; i < patterns.size(); ++i)
        parameters.replace(patterns.at(i), QLatin1String(rewrites[i].to));
    return signature.left(open + 1) + parameters + signature.mid(close);
}

QStringList QScriptTextEdit::memberNames(const QScriptValue& value)
{
    QStringList names;
    QScriptValueIterator it(value);
    while (it.hasNext()) {
        it.next();
        if (it.flags() & QScriptValue::SkipInEnumeration)
            continue;
        QString name = it.name();
        if (it.value().isFunction()) {
            if (name.contains(QLatin1String("destroyed(")) || name.contains(QLatin1String("deleteLater()")))
                continue;
            name = scriptSignature(name);
        }
        names.append(name);
    }
    names.sort(Qt::CaseSensitive);
    return names;
}

QString QScriptTextEdit::nameBeforeCursor() const
{
    // The name just typed ends at the cursor: typed before a word ("core" at the start of
    // "var v0 ..."), the word under the cursor would be "corevar".
    const QTextCursor cursor = textCursor();
    const QString line = cursor.block().text();
    const int end = cursor.positionInBlock();
    int start = end;
    while (start > 0) {
        const QChar c = line.at(start - 1);
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$'))
            break;
        --start;
    }
    return line.mid(start, end - start);
}

QScriptValue QScriptTextEdit::resolveMember(const QString& name)
{
    if (name.isEmpty() || !m_engine)
        return QScriptValue(QScriptValue::NullValue);
    while (!m_chain.isEmpty()) {
        const QScriptValue member = m_chain.last().property(name, QScriptValue::ResolvePrototype);
        if (member.isValid() && !member.isNull() && !member.isUndefined()) {
            m_chain.append(member);
            return member;
        }
        m_chain.removeLast();
    }
    const QScriptValue member = m_engine->globalObject().property(name, QScriptValue::ResolvePrototype);
    if (member.isValid() && !member.isNull() && !member.isUndefined()) {
        m_chain.append(member);
        return member;
    }
    return QScriptValue(QScriptValue::NullValue);
}

void QScriptTextEdit::showCompleter(bool evenEmpty)
{
    // The cursor's rectangle is the viewport's; the completer places its popup by the edit's.
    QRect rect = cursorRect().translated(viewport()->pos());
    QAbstractItemView* popup = m_completer->popup();
    const int scrollBar = popup->verticalScrollBar()->sizeHint().width();
    rect.setWidth(qMax(popup->sizeHintForColumn(0), 0) + scrollBar);
    m_completer->complete(rect);
    if (!evenEmpty || popup->isVisible())
        return;
    // Qt's completer hides an empty list without placing it: it opens empty below the cursor, not
    // where it stood last.
    const QFontMetrics metrics = popup->fontMetrics();
    popup->setGeometry(QRect(mapToGlobal(rect.bottomLeft()),
        QSize(qMax(rect.width(), 8 * metrics.averageCharWidth()),
            metrics.height() + 2 * popup->frameWidth() + 4)));
    popup->show();
}

void QScriptTextEdit::keyPressEvent(QKeyEvent* event)
{
    QAbstractItemView* popup = m_completer->popup();
    if (event->key() == Qt::Key_Period && m_engine) {
        const QScriptValue value = resolveMember(nameBeforeCursor());
        auto* model = static_cast<QStringListModel*>(m_completer->model());
        model->setStringList(memberNames(value));
        m_completer->setCompletionPrefix(QString());
        // A name that resolves to nothing opens the popup empty.
        showCompleter(true);
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (popup->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->ignore();
            return;
        default:
            break;
        }
        QPlainTextEdit::keyPressEvent(event);
        const QString text = event->text();
        if (text.isEmpty() || isEndOfWord(text.back())) {
            popup->hide();
            return;
        }
        const QString prefix = nameBeforeCursor();
        if (prefix != m_completer->completionPrefix()) {
            m_completer->setCompletionPrefix(prefix);
            popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));
        }
        showCompleter();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        m_chain.clear();
    QPlainTextEdit::keyPressEvent(event);
}

void QScriptTextEdit::insertCompletion(const QString& completion)
{
    // The prefix is what lies before the cursor: the rest goes in at the cursor, before a word the
    // name was typed in front of too.
    const int missing = completion.length() - m_completer->completionPrefix().length();
    QTextCursor cursor = textCursor();
    if (missing > 0)
        cursor.insertText(completion.right(missing));
    setTextCursor(cursor);
}

QMenu* QScriptTextEdit::createContextMenu()
{
    if (!m_icons)
        qWarning("Q_ASSERTL(m_icons) qscripttextedit");
    auto icon = [this](const char* name) { return m_icons ? m_icons->icon(QLatin1String(name)) : QIcon(); };
    auto* menu = new QMenu;
    auto add = [&](const QString& text, const char* iconName, QKeySequence::StandardKey key, auto slot) {
        QAction* action = menu->addAction(icon(iconName), text, this, slot);
        if (key != QKeySequence::UnknownKey)
            action->setShortcut(QKeySequence(key));
    };
    if (isReadOnly()) {
        add(tr("Copy"), "copy", QKeySequence::Copy, &QPlainTextEdit::copy);
        menu->addSeparator();
        add(tr("Select all"), "select_all", QKeySequence::SelectAll, &QPlainTextEdit::selectAll);
        menu->addSeparator();
        add(tr("Find"), "find", QKeySequence::UnknownKey, &QScriptTextEdit::showFindDialog);
        return menu;
    }
    add(tr("Undo"), "undo", QKeySequence::Undo, &QPlainTextEdit::undo);
    add(tr("Redo"), "redo", QKeySequence::Redo, &QPlainTextEdit::redo);
    menu->addSeparator();
    add(tr("Cut"), "cut", QKeySequence::Cut, &QPlainTextEdit::cut);
    add(tr("Copy"), "copy", QKeySequence::Copy, &QPlainTextEdit::copy);
    add(tr("Paste"), "paste", QKeySequence::Paste, &QPlainTextEdit::paste);
    menu->addSeparator();
    add(tr("Select all"), "select_all", QKeySequence::SelectAll, &QPlainTextEdit::selectAll);
    menu->addSeparator();
    add(tr("Find"), "find", QKeySequence::UnknownKey, &QScriptTextEdit::showFindDialog);
    add(tr("Replace"), "replace", QKeySequence::UnknownKey, &QScriptTextEdit::showReplaceDialog);
    return menu;
}

void QScriptTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu of no parent: it outlives this edit, which its loop may see deleted.
    std::unique_ptr<QMenu> menu(createContextMenu());
    if (m_loops)
        m_loops->execMenu(menu.get(), event->globalPos());
    else
        menu->exec(event->globalPos());
}

void QScriptTextEdit::showFindDialog() { m_findDialog->show(); }

void QScriptTextEdit::showReplaceDialog() { m_replaceDialog->show(); }

void QScriptTextEdit::notFound()
{
    QScriptModal::box(m_loops, QMessageBox::Information, this, tr("Find"), tr("No text was find."), QMessageBox::Ok);
}

void QScriptTextEdit::findText()
{
    activateWindow();
    const QString text = m_findDialog->findString;
    if (text.isEmpty())
        return;
    if (!find(text, m_findDialog->findFlags()))
        notFound();
}

void QScriptTextEdit::replaceText()
{
    activateWindow();
    const QString text = m_replaceDialog->findString;
    if (text.isEmpty())
        return;
    if (!find(text, m_replaceDialog->findFlags())) {
        notFound();
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(m_replaceDialog->replaceString);
    setTextCursor(cursor);
}
