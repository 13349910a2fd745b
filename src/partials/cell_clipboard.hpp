#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_row.hpp"

#include <gtkmm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Partials {

// A cell of a copied block: absent for SQL NULL.
using CellValues = std::vector<std::optional<std::string>>;

// The grid's clipboard formats: rectangular blocks of cells offered as plain
// text and under the private target "application/x-ostrel-selected-cell-range"
// (JSON that keeps NULLs and the bytes of binary cells), a small CSV reader
// for pasted text, and rows as JSON, HTML or Markdown tables. Static
// operations; main loop only.
class CellClipboard {
public:
    CellClipboard() = delete;

    static constexpr const char* TARGET = "application/x-ostrel-selected-cell-range";

    // The selection grids copy to and paste from: CLIPBOARD. Tests that run
    // side by side on one display give each process a selection of its own.
    static GdkAtom get_selection() { return selection_; }
    static void set_selection(GdkAtom selection) { selection_ = selection; }

    enum Format {
        OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_JSON = 0,
        OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_HTML = 1,
        OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_MARKDOWN_TABLE = 2,
    };
    enum DecodeResult {
        OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_OK = 0,
        OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_MALFORMED = 1,
        OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_NOT_RECTANGULAR = 2,
    };

    // A copied block.
    struct Block {
        CellValues values;
        CellValues binary_hex;
        int32_t rows = 0;
        int32_t cols = 0;
    };

    // Tab-separated text: cells by tabs, rows by line feeds, NULL as the word
    // NULL, nothing escaped, no final line feed; "" when the sizes don't fit.
    static std::string encode(const CellValues& values, int32_t rows, int32_t cols);
    // Offers `text` on the text targets and the block on the private target;
    // the text alone when no payload can be built or the clipboard refuses.
    static void set_cells(const Glib::RefPtr<Gtk::Clipboard>& clipboard, const std::string& text,
                          const CellValues& values, const CellValues& binary_hex, int32_t rows, int32_t cols);
    // The block of the private target; false without one, with `malformed`
    // set when a payload was there but did not decode. Waits for the owner.
    static bool read_cells(const Glib::RefPtr<Gtk::Clipboard>& clipboard, Block& block, bool& malformed);
    // Delimited text as a block.
    static DecodeResult decode(const std::string& text, gunichar delimiter, gunichar quote, Block& block);
    // Delimited text as records; an unquoted NULL (any case) is absent. False
    // when the text ends inside quotes or a closing quote is followed by
    // anything but blanks, the delimiter or a line end. A quote of 0 turns
    // quoting off.
    static bool parse_csv(const std::string& text, gunichar delimiter, gunichar quote,
                          std::vector<CellValues>& records);
    // Rows as JSON, an HTML table or a Markdown table; "" without rows or columns.
    static std::string encode_as(const SQLRowList& rows, const SQLColumnList& columns, Format format);

    // The payload of a block, or absent when the sizes don't fit.
    static std::optional<std::string> encode_payload(const CellValues& values, const CellValues& binary_hex,
                                                     int32_t rows, int32_t cols);
    static bool decode_payload(const std::string& payload, Block& block);
    static std::string escape_html(const std::string& text);

private:
    static inline GdkAtom selection_ = GDK_SELECTION_CLIPBOARD;
    static std::string encode_html(const SQLRowList& rows, const SQLColumnList& columns);
    static std::string encode_markdown_table(const SQLRowList& rows, const SQLColumnList& columns);
};

} // namespace Ostrel::Partials
