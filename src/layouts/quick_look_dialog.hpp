#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_row.hpp"
#include "partials/data_view_host.hpp"

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

namespace Ostrel::Layouts {

class Workspace;

// The cell viewer and editor of a workspace (one at a time; the workspace
// owns the current one). It shows one cell of a grid as text, as upper-case
// hexadecimal digits (HEX mode or binary content) or, for a PNG value, as an
// image. It starts as a popover pointing at the cell and can move into a
// window of its own. Edits are never written to the database: Save hands
// them to the grid (stage_quick_look), which stages them on the row like any
// other cell edit. Main loop only.
class QuickLookDialog : public Partials::DataViewQuickLook, public sigc::trackable {
public:
    // What the card shows.
    enum Content {
        CONTENT_TEXT,
        CONTENT_HEX,
        CONTENT_IMAGE,
    };

    explicit QuickLookDialog(Workspace& workspace);
    ~QuickLookDialog() override;
    QuickLookDialog(const QuickLookDialog&) = delete;
    QuickLookDialog& operator=(const QuickLookDialog&) = delete;

    // ---- Partials::DataViewQuickLook ----
    bool get_is_detached() const override { return window_ != nullptr; }
    Partials::DataView* get_origin() const override { return origin_; }
    std::shared_ptr<SQLRow> get_row() const override { return row_; }
    void show_cell(Partials::DataView& grid, const std::shared_ptr<SQLRow>& row,
                   const std::shared_ptr<SQLColumn>& column, Partials::QuickLookMode mode) override;
    void popup_at(Partials::DataView& grid, const Gdk::Rectangle& rect) override;
    void present() override;
    // Stages a valid unsaved edit, then disposes.
    void close() override;
    void origin_reloaded(const std::shared_ptr<SQLRow>& row) override;

    // Stages the editor's text on the row through the grid. False, with the
    // error in the status line and nothing staged, for invalid hex.
    bool save();
    // Puts the loaded value back into the editor and, when the row holds
    // something else by now, back into the row.
    void revert();
    // Moves the card from the popover into a window of its own.
    void detach();

    // Emitted once, when the dialog closes for good; the workspace then lets
    // it go.
    sigc::signal<void()>& signal_disposed() { return disposed_signal_; }

    // ---- For inspection ----
    bool get_is_writable() const { return writable_; }
    Content get_content() const { return content_; }
    std::shared_ptr<SQLColumn> get_column() const { return column_; }
    // Null once the popover is gone (after detaching it may still exist, hidden).
    Gtk::Popover* get_popover() const { return popover_; }
    Gtk::Window* get_window() const { return window_.get(); }
    Gtk::Box& get_card() const { return *card_; }
    Gtk::TextView& get_editor() const { return *editor_; }
    Gtk::Image& get_image() const { return *image_; }
    Gtk::Label& get_info() const { return *info_; }
    Gtk::Label& get_status() const { return *status_; }
    Gtk::Button& get_save_button() const { return *save_button_; }
    Gtk::Button& get_revert_button() const { return *revert_button_; }
    Gtk::Button& get_window_button() const { return *window_button_; }

    // The digits of a hex text without its spaces, tabs and line breaks, in
    // upper case; absent when anything else is in it or the digits are odd.
    static std::optional<std::string> normalize_hex(const std::string& text);

    static constexpr const char* HEX_ERROR = "Hex must be pairs of 0-9 and A-F.";

private:
    void build();
    void load();
    void show_text(const std::string& text, Content content);
    bool show_image();
    bool target_writable() const;
    void apply_editable();
    std::string editor_text() const;
    // The value and kind that Save would stage; false for invalid hex.
    bool draft(std::optional<std::string>& value, SQLFieldType& kind) const;
    bool row_holds(const std::optional<std::string>& value, SQLFieldType kind) const;
    bool last_is_hex() const;
    void stage(const std::optional<std::string>& value, SQLFieldType kind);
    void on_buffer_changed();
    void on_popover_closed();
    void dispose_ui();
    void forget_origin();
    // Takes the card out of the popover and hides it.
    void release_popover();

    Workspace& workspace_;
    Partials::DataView* origin_ = nullptr;
    gulong origin_destroy_handler_ = 0;
    std::shared_ptr<SQLRow> row_;
    std::shared_ptr<SQLColumn> column_;
    Partials::QuickLookMode mode_ = Partials::OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO;

    // The cell as it was when shown.
    std::optional<std::string> loaded_;
    SQLFieldType loaded_type_ = SQL_FIELD_TYPE_TEXT;
    std::optional<std::string> loaded_constant_;
    // The text the editor was filled with.
    std::string baseline_;
    Content content_ = CONTENT_TEXT;
    bool writable_ = false;
    // The grid reloaded without the shown row: nothing is written back.
    bool row_gone_ = false;
    bool edited_ = false;
    bool loading_ = false;
    bool detaching_ = false;
    bool disposed_ = false;

    std::unique_ptr<Gtk::Box> card_;
    Gtk::Label* info_ = nullptr;
    Gtk::Image* image_ = nullptr;
    Gtk::ScrolledWindow* editor_scroll_ = nullptr;
    Gtk::TextView* editor_ = nullptr;
    Gtk::Label* status_ = nullptr;
    Gtk::Button* save_button_ = nullptr;
    Gtk::Button* revert_button_ = nullptr;
    Gtk::Button* window_button_ = nullptr;
    // Managed: it dies with the grid it points at, so it is watched.
    Gtk::Popover* popover_ = nullptr;
    gulong popover_destroy_handler_ = 0;
    std::unique_ptr<Gtk::Window> window_;

    sigc::signal<void()> disposed_signal_;
};

} // namespace Ostrel::Layouts
