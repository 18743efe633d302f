#pragma once

#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <functional>

class HuxInterface;
class QHux;
class ViewFactoryInterface;

// One row of the built-in views: every field the registration needs, and the maker of the row's
// factory. A row whose view class this program does not have yet has no maker and is skipped.
struct QBuiltInViewRow
{
    using Maker = std::function<ViewFactoryInterface*(HuxInterface* root, int flags)>;

    const char* name;
    const char* category;
    const char* text;
    // The text goes through the translator (context "QHux").
    bool translated;
    const char* icon;
    const char* description;
    const char* viewClass;
    int flags;
    Maker maker;
};

namespace QBuiltInViews {

// The 48 rows in registration order.
QVector<QBuiltInViewRow> table();

// Registers every row with a maker, in order, with the steps between the rows: the browser
// emulation after "WebView", "emap" and "EmapManagerView" only with the option "hux.emap", the
// dvr_config family before "DvrConfigurationManagerView" and the scheduler message family after
// it. A factory the view manager refuses is deleted.
void registerViews(QHux* root, const QVector<QBuiltInViewRow>& rows);
void registerViews(QHux* root);

// The names of the rows without a maker.
QStringList rowsWithoutMaker(const QVector<QBuiltInViewRow>& rows);

} // namespace QBuiltInViews
