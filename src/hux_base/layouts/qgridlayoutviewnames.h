#pragma once

#include <QtCore/QString>

// The names a grid area may host as a view, whether stored in a layout or dropped on it.

// A view name that is not empty and does not make another grid view: the view manager picks the
// factory by the first "."-section, and a grid view inside its own area would nest without end.
bool isHostableAreaViewName(const QString& name);
// A dropped text that can name a hostable view: one line, as above.
bool isViewNameDropText(const QString& text);
