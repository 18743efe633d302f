#pragma once

// One XLSX workbook with one sheet, written cell by cell. Rows and columns count from 1. Texts are
// always written as strings, never as formulas; titles are bold, headers bold on grey.

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class Sheetcraft
{
public:
    Sheetcraft() = default;
    ~Sheetcraft();
    Sheetcraft(const Sheetcraft&) = delete;
    Sheetcraft& operator=(const Sheetcraft&) = delete;

    // Replaces a workbook that was not closed (it is not written).
    void newWorkbook(const char* fileName);
    bool writeTitle(int row, int column, const char* utf8);
    bool writeHeader(int row, int column, const char* utf8);
    bool writeValue(int row, int column, double value);
    bool setColumnWidth(int column, double width);
    // Writes the file; false when there is no workbook or it could not be written.
    bool closeWorkbook();

private:
    bool writeText(int row, int column, const char* utf8, lxw_format* format);

    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_title = nullptr;
    lxw_format* m_header = nullptr;
};
