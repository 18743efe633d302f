#include "app/qlanguagecombobox.h"

#include "interfaces/ifapplanguage.h"
#include "qassert.h"

QLanguageComboBox::QLanguageComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Every change of the current item, also to an item of the same text.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { emitLanguageChosen(itemText(index)); });
}

void QLanguageComboBox::setLanguage(IfAppLanguage* language)
{
    if (!Q_ASSERTL(language != NULL))
        return;
    addItems(language->languages());
    setCurrentIndex(findText(language->language(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Bound only now: filling and selecting above switch no language.
    m_language = language;
}

void QLanguageComboBox::emitLanguageChosen(const QString& name)
{
    if (!m_language)
        return;
    if (!m_language->setLanguage(name))
        qWarning("Warning: Cant load language file !");
    m_language->loadTranslations();
    emit languageChosen(name);
}
