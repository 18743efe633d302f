#include "layouts/qgridlayoutviewnames.h"

bool isHostableAreaViewName(const QString& name)
{
    return !name.isEmpty() && name.section(QLatin1Char('.'), 0, 0) != QLatin1String("WindowMainView");
}

bool isViewNameDropText(const QString& text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && isHostableAreaViewName(text);
}
