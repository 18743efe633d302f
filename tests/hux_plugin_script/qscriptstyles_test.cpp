#include "edit/qscriptsyntaxhighlighter.h"
#include "edit/qscripttextedit.h"
#include "editor/qscripteditor.h"
#include "quillpadtestkit.h"
#include "ui_qscripteditor.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace {

// A style sheet the program ships, and the background it gives a text edit.
struct Sheet
{
    const char* file; // empty: no sheet, Qt's own palette
    const char* base;
};

class StyleSheets : public ::testing::TestWithParam<Sheet>
{
protected:
    void SetUp() override
    {
        QString text;
        if (*GetParam().file) {
            QFile file(QStringLiteral(HUX_SHIPPED_STYLES "/") + QLatin1String(GetParam().file));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << GetParam().file;
            text = QString::fromUtf8(file.readAll());
        }
        qApp->setStyleSheet(text);
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

// The edit made before the sheet is set (the program restores its style after some windows exist)
// and the one made after both colour on the background they are drawn on.
TEST_P(StyleSheets, TheHighlightingReadsOnTheEditsBackground)
{
    qApp->setStyleSheet(QString());
    QScriptTextEdit before;
    before.ensurePolished();
    SetUp();
    QScriptTextEdit after;
    after.ensurePolished();
    for (QScriptTextEdit* edit : { &before, &after }) {
        const QColor base = edit->palette().color(QPalette::Base);
        if (*GetParam().base) {
            EXPECT_EQ(base, QColor(GetParam().base)) << GetParam().file;
        }
        EXPECT_EQ(edit->highlighter()->background(), base);
        using K = QScriptSyntaxHighlighter::Kind;
        for (K kind : { K::Keyword, K::Quotation, K::Function, K::Comment }) {
            const QColor colour = edit->highlighter()->format(kind).foreground().color();
            EXPECT_GE(QScriptSyntaxHighlighter::contrastRatio(colour, base), 4.5)
                << GetParam().file << " kind " << int(kind) << ": " << colour.name().toStdString() << " on "
                << base.name().toStdString();
        }
    }
}

// The status line under the text at the window's first size: each label as wide as its text
// needs, with five-digit numbers too.
TEST_P(StyleSheets, TheLineAndColumnLabelsShowTheirWholeText)
{
    QuillpadHux hux;
    hux.addScriptManager();
    QScriptEditor editor(&hux, QString(), nullptr, nullptr, QContextData());
    editor.show();
    // Its first size fits a 1366 x 768 screen (the long hint wraps).
    EXPECT_LE(editor.width(), 1366);
    for (int number : { 1, 12345 }) {
        emit editor.lineNum(number);
        emit editor.columnNum(number);
        QApplication::processEvents();
        editor.layout()->activate();
        const Ui::QScriptEditorClass* form = editor.form();
        for (QLabel* label : { form->label, form->lineNumLabel, form->label_2, form->colNumLabel })
            EXPECT_GE(label->width(), label->sizeHint().width())
                << GetParam().file << " '" << label->text().toStdString() << "' in " << editor.width() << " px";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, StyleSheets,
    ::testing::Values(Sheet { "", "" }, Sheet { "hux_style.qss", "#1e1e1e" }, Sheet { "win_style.qss", "#ffffff" }),
    [](const ::testing::TestParamInfo<Sheet>& info) {
        const QString file = QLatin1String(info.param.file);
        return file.isEmpty() ? std::string("none") : file.section(QLatin1Char('.'), 0, 0).toStdString();
    });

} // namespace
