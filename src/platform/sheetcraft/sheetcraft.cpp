#include "sheetcraft.h"

#include <xlsxwriter.h>

#include <cmath>

namespace {

bool cellInRange(int row, int column) { return row >= 1 && column >= 1 && row <= 1048576 && column <= 16384; }

} // namespace

Sheetcraft::~Sheetcraft()
{
    // An open workbook is dropped unwritten: libxlsxwriter frees it without saving.
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

void Sheetcraft::newWorkbook(const char* fileName)
{
    if (m_workbook)
        lxw_workbook_free(m_workbook);
    m_workbook = fileName ? workbook_new(fileName) : nullptr;
    m_sheet = m_workbook ? workbook_add_worksheet(m_workbook, nullptr) : nullptr;
    m_title = nullptr;
    m_header = nullptr;
    if (!m_workbook)
        return;
    m_title = workbook_add_format(m_workbook);
    format_set_bold(m_title);
    format_set_font_size(m_title, 12);
    m_header = workbook_add_format(m_workbook);
    format_set_bold(m_header);
    format_set_bg_color(m_header, 0xD9D9D9);
    format_set_border(m_header, LXW_BORDER_THIN);
}

bool Sheetcraft::writeText(int row, int column, const char* utf8, lxw_format* format)
{
    if (!m_sheet || !utf8 || !cellInRange(row, column))
        return false;
    // An empty string is a blank cell to libxlsxwriter; keep the header's look.
    if (!*utf8)
        return worksheet_write_blank(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), format)
            == LXW_NO_ERROR;
    return worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), utf8, format)
        == LXW_NO_ERROR;
}

bool Sheetcraft::writeTitle(int row, int column, const char* utf8)
{
    return writeText(row, column, utf8, m_title);
}

bool Sheetcraft::writeHeader(int row, int column, const char* utf8)
{
    return writeText(row, column, utf8, m_header);
}

bool Sheetcraft::writeValue(int row, int column, double value)
{
    // XLSX has no representation of infinities or NaN.
    if (!m_sheet || !cellInRange(row, column) || !std::isfinite(value))
        return false;
    return worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value, nullptr)
        == LXW_NO_ERROR;
}

bool Sheetcraft::setColumnWidth(int column, double width)
{
    if (!m_sheet || column < 1 || column > 16384 || !std::isfinite(width) || width < 0)
        return false;
    return worksheet_set_column(m_sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr)
        == LXW_NO_ERROR;
}

bool Sheetcraft::closeWorkbook()
{
    if (!m_workbook)
        return false;
    const lxw_error result = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    return result == LXW_NO_ERROR;
}
