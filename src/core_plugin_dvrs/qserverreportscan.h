#pragma once

#include <QtCore/QString>

// A recording server's report is outside input. Before any XML reader sees it, one pass over its
// characters refuses what would make the readers slow or large: a text longer than any real report,
// a tag with more attributes than any real element (the readers check an element's attributes
// against one another, so their cost grows with the square of the count) and declarations.
constexpr int ServerReportScanMaxSize = 1024 * 1024;
constexpr int ServerReportMaxAttributes = 256;
// How much of a refused report the log keeps.
constexpr int ServerReportLoggedSize = 4096;

bool serverReportShapeAcceptable(const QString& text);

// The report as the log shows it: whole, or its beginning and its length when it is longer.
QString serverReportForLog(const QString& text);
