#include "layouts/quick_look_dialog.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "layouts/workspace.hpp"
#include "partials/data_view.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"
#include "window.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

namespace {

// The largest image shown, in pixels.
constexpr int IMAGE_WIDTH = 640;
constexpr int IMAGE_HEIGHT = 420;

// The form a field's value is in now: its edited form once modified.
SQLFieldType shown_type(const SQLField& field)
{
    return field.is_modified ? field.edited_type.value_or(field.type) : field.type;
}

} // namespace

QuickLookDialog::QuickLookDialog(Workspace& workspace) : workspace_(workspace)
{
    build();
}

QuickLookDialog::~QuickLookDialog()
{
    forget_origin();
    if (card_) {
        if (auto* parent = card_->get_parent()) {
            parent->remove(*card_);
        }
    }
    window_.reset();
    if (popover_) {
        g_signal_handler_disconnect(popover_->gobj(), popover_destroy_handler_);
        gtk_widget_destroy(GTK_WIDGET(popover_->gobj()));
        popover_ = nullptr;
    }
    card_.reset();
}

void QuickLookDialog::build()
{
    card_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card_->set_border_width(6);

    info_ = Gtk::manage(new Gtk::Label());
    info_->set_xalign(0);
    info_->get_style_context()->add_class("dim-label");
    card_->pack_start(*info_, false, false);

    image_ = Gtk::manage(new Gtk::Image());
    card_->pack_start(*image_, true, true);

    editor_ = Gtk::manage(new Gtk::TextView());
    editor_->set_monospace(true);
    editor_->set_left_margin(4);
    editor_->set_right_margin(4);
    editor_->get_buffer()->signal_changed().connect(sigc::mem_fun(*this, &QuickLookDialog::on_buffer_changed));
    editor_scroll_ = Gtk::manage(new Gtk::ScrolledWindow());
    editor_scroll_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    editor_scroll_->set_shadow_type(Gtk::SHADOW_IN);
    editor_scroll_->set_size_request(480, 240);
    editor_scroll_->add(*editor_);
    card_->pack_start(*editor_scroll_, true, true);

    status_ = Gtk::manage(new Gtk::Label());
    status_->set_xalign(0);
    status_->set_line_wrap(true);
    card_->pack_start(*status_, false, false);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    window_button_ = Gtk::manage(new Gtk::Button("Open in Window"));
    window_button_->signal_clicked().connect([this] {
        if (get_is_detached()) {
            close();
        } else {
            detach();
        }
    });
    footer->pack_start(*window_button_, false, false);
    save_button_ = Gtk::manage(new Gtk::Button("Save"));
    save_button_->get_style_context()->add_class("suggested-action");
    save_button_->signal_clicked().connect([this] { save(); });
    footer->pack_end(*save_button_, false, false);
    revert_button_ = Gtk::manage(new Gtk::Button("Revert"));
    revert_button_->signal_clicked().connect([this] { revert(); });
    footer->pack_end(*revert_button_, false, false);
    card_->pack_end(*footer, false, false);

    card_->show_all();
    info_->hide();
    image_->hide();
    status_->hide();
}

// ---- Showing a cell ------------------------------------------------------------------

void QuickLookDialog::show_cell(Partials::DataView& grid, const std::shared_ptr<SQLRow>& row,
                                const std::shared_ptr<SQLColumn>& column, Partials::QuickLookMode mode)
{
    if (!row || !column) {
        g_warning("QuickLookDialog::show_cell: assertion 'row && column' failed");
        return;
    }
    if (disposed_) {
        return;
    }
    if (origin_ == &grid && row_ == row && column_ == column && mode_ == mode) {
        return;
    }
    // A valid edit of the cell shown so far reaches its row first.
    if (edited_ && writable_ && origin_) {
        save();
    }
    if (origin_ != &grid) {
        forget_origin();
        origin_ = &grid;
        origin_destroy_handler_ = g_signal_connect_swapped(
            grid.gobj(), "destroy", G_CALLBACK(+[](gpointer data) {
                auto* self = static_cast<QuickLookDialog*>(data);
                self->origin_destroy_handler_ = 0;
                self->origin_ = nullptr;
                self->dispose_ui();
            }),
            this);
    }
    if (row_ != row) {
        row_gone_ = false;
    }
    row_ = row;
    column_ = column;
    mode_ = mode;
    load();
}

void QuickLookDialog::forget_origin()
{
    if (origin_ && origin_destroy_handler_) {
        g_signal_handler_disconnect(origin_->gobj(), origin_destroy_handler_);
    }
    origin_destroy_handler_ = 0;
    origin_ = nullptr;
}

bool QuickLookDialog::last_is_hex() const
{
    auto field = row_ ? row_->field(static_cast<uint32_t>(column_->index)) : nullptr;
    return field && shown_type(*field) == SQL_FIELD_TYPE_HEX;
}

void QuickLookDialog::load()
{
    const auto index = static_cast<uint32_t>(column_->index);
    loaded_ = row_->last_raw(index);
    auto field = row_->field(index);
    loaded_type_ = field ? shown_type(*field) : SQL_FIELD_TYPE_TEXT;
    loaded_constant_ = row_->constant(index);
    const bool bytes = loaded_type_ == SQL_FIELD_TYPE_HEX && loaded_;
    edited_ = false;
    writable_ = target_writable();

    status_->set_text("");
    status_->hide();
    info_->set_visible(bytes);
    info_->set_text(bytes ? Partials::DataView::binary_label(*loaded_) : std::string());
    image_->clear();
    image_->hide();
    editor_scroll_->show();

    if (bytes && mode_ == Partials::OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO &&
        Partials::DataView::classify_binary(*loaded_) == Partials::OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PNG &&
        show_image()) {
        content_ = CONTENT_IMAGE;
    } else if (bytes) {
        show_text(Utils::ascii_upper(*loaded_), CONTENT_HEX);
    } else if (mode_ == Partials::OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_HEX) {
        show_text(loaded_ ? SQLHelper::hex_from_text(*loaded_) : std::string(), CONTENT_HEX);
    } else {
        show_text(loaded_.value_or(""), CONTENT_TEXT);
    }
    apply_editable();
    if (content_ != CONTENT_IMAGE) {
        editor_->grab_focus();
    }
}

void QuickLookDialog::show_text(const std::string& text, Content content)
{
    content_ = content;
    loading_ = true;
    editor_->set_wrap_mode(content == CONTENT_HEX ? Gtk::WRAP_CHAR : Gtk::WRAP_NONE);
    auto buffer = editor_->get_buffer();
    buffer->set_text(text);
    buffer->place_cursor(buffer->end());
    baseline_ = text;
    loading_ = false;
}

bool QuickLookDialog::show_image()
{
    auto pixbuf = UIUtils::hex_to_pixbuf(*loaded_);
    if (!pixbuf) {
        return false;
    }
    const int width = pixbuf->get_width();
    const int height = pixbuf->get_height();
    if (width > IMAGE_WIDTH || height > IMAGE_HEIGHT) {
        const double scale = std::min(static_cast<double>(IMAGE_WIDTH) / width,
                                      static_cast<double>(IMAGE_HEIGHT) / height);
        pixbuf = pixbuf->scale_simple(std::max(1, static_cast<int>(width * scale)),
                                      std::max(1, static_cast<int>(height * scale)), Gdk::INTERP_BILINEAR);
    }
    image_->set(pixbuf);
    image_->show();
    editor_scroll_->hide();
    return true;
}

// ---- Editing -------------------------------------------------------------------------

bool QuickLookDialog::target_writable() const
{
    if (row_gone_ || !origin_ || !row_ || !column_ || !origin_->quick_look_writable(row_, column_)) {
        return false;
    }
    const bool bytes = mode_ == Partials::OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_HEX ||
                       (loaded_type_ == SQL_FIELD_TYPE_HEX && loaded_);
    return !bytes || origin_->writes_binary(column_);
}

void QuickLookDialog::apply_editable()
{
    const bool editable = writable_ && content_ != CONTENT_IMAGE;
    // A window whose row went away keeps its Save button, insensitive.
    const bool offered = (writable_ || row_gone_) && content_ != CONTENT_IMAGE;
    editor_->set_editable(editable);
    editor_->set_cursor_visible(editable);
    save_button_->set_visible(offered);
    revert_button_->set_visible(offered);
    save_button_->set_sensitive(editable);
    revert_button_->set_sensitive(editable);
}

std::string QuickLookDialog::editor_text() const
{
    auto buffer = editor_->get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), true);
}

std::optional<std::string> QuickLookDialog::normalize_hex(const std::string& text)
{
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        }
        if (!g_ascii_isxdigit(c)) {
            return std::nullopt;
        }
        digits.push_back(static_cast<char>(g_ascii_toupper(c)));
    }
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    return digits;
}

bool QuickLookDialog::draft(std::optional<std::string>& value, SQLFieldType& kind) const
{
    value = loaded_;
    kind = loaded_type_;
    const std::string text = editor_text();
    if (content_ == CONTENT_IMAGE || text == baseline_) {
        return true;
    }
    if (content_ == CONTENT_HEX) {
        value = normalize_hex(text);
        kind = SQL_FIELD_TYPE_HEX;
        return value.has_value();
    }
    value = text;
    kind = loaded_type_ == SQL_FIELD_TYPE_ESCAPED ? SQL_FIELD_TYPE_ESCAPED : SQL_FIELD_TYPE_TEXT;
    return true;
}

bool QuickLookDialog::row_holds(const std::optional<std::string>& value, SQLFieldType kind) const
{
    const auto index = static_cast<uint32_t>(column_->index);
    if (row_->last_raw(index) != value || last_is_hex() != (kind == SQL_FIELD_TYPE_HEX)) {
        return false;
    }
    if (value == loaded_ && kind == loaded_type_) {
        return row_->constant(index) == loaded_constant_;
    }
    return true;
}

void QuickLookDialog::stage(const std::optional<std::string>& value, SQLFieldType kind)
{
    if (!origin_ || row_holds(value, kind)) {
        return;
    }
    const bool is_loaded = value == loaded_ && kind == loaded_type_;
    origin_->stage_quick_look(row_, column_, value, kind, is_loaded ? loaded_constant_ : std::nullopt);
}

bool QuickLookDialog::save()
{
    if (disposed_ || !writable_ || !row_ || !column_) {
        return false;
    }
    std::optional<std::string> value;
    SQLFieldType kind = SQL_FIELD_TYPE_TEXT;
    if (!draft(value, kind)) {
        status_->set_text(HEX_ERROR);
        status_->show();
        return false;
    }
    stage(value, kind);
    status_->set_text("");
    status_->hide();
    return true;
}

void QuickLookDialog::revert()
{
    if (disposed_ || !row_ || !column_) {
        return;
    }
    if (writable_ && origin_ && origin_->quick_look_writable(row_, column_)) {
        stage(loaded_, loaded_type_);
    }
    load();
}

void QuickLookDialog::on_buffer_changed()
{
    if (loading_) {
        return;
    }
    edited_ = true;
    if (content_ == CONTENT_HEX) {
        const bool valid = normalize_hex(editor_text()).has_value();
        status_->set_text(valid ? "" : HEX_ERROR);
        status_->set_visible(!valid);
    }
}

// ---- Popover and window --------------------------------------------------------------

void QuickLookDialog::popup_at(Partials::DataView& grid, const Gdk::Rectangle& rect)
{
    if (disposed_ || window_) {
        return;
    }
    if (!popover_) {
        popover_ = Gtk::manage(new Gtk::Popover(grid));
        popover_destroy_handler_ = g_signal_connect_swapped(
            popover_->gobj(), "destroy", G_CALLBACK(+[](gpointer data) {
                auto* self = static_cast<QuickLookDialog*>(data);
                // The card outlives the popover.
                if (self->card_ && self->card_->get_parent() == self->popover_) {
                    self->popover_->remove();
                }
                self->popover_destroy_handler_ = 0;
                self->popover_ = nullptr;
            }),
            this);
        popover_->set_modal(true);
        popover_->set_position(Gtk::POS_BOTTOM);
        popover_->add(*card_);
        popover_->signal_closed().connect(sigc::mem_fun(*this, &QuickLookDialog::on_popover_closed));
    } else {
        popover_->set_relative_to(grid);
    }
    popover_->set_pointing_to(rect);
    popover_->popup();
    if (content_ != CONTENT_IMAGE) {
        editor_->grab_focus();
    }
}

void QuickLookDialog::on_popover_closed()
{
    if (!detaching_ && !disposed_) {
        close();
    }
}

void QuickLookDialog::detach()
{
    if (disposed_ || window_) {
        return;
    }
    detaching_ = true;
    release_popover();
    window_ = std::make_unique<Gtk::Window>();
    window_->set_title("Quick Look");
    window_->set_transient_for(workspace_.get_window());
    window_->set_default_size(640, 480);
    window_->add(*card_);
    window_->signal_delete_event().connect([this](GdkEventAny*) {
        close();
        return true;
    });
    window_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Escape &&
                (event->state & gtk_accelerator_get_default_mod_mask()) == 0) {
                close();
                return true;
            }
            return false;
        },
        false);
    window_button_->set_label("Close Window");
    window_->show();
    detaching_ = false;
    if (content_ != CONTENT_IMAGE) {
        editor_->grab_focus();
    }
}

void QuickLookDialog::release_popover()
{
    if (!popover_) {
        return;
    }
    if (card_->get_parent() == popover_) {
        popover_->remove();
    }
    popover_->hide();
}

void QuickLookDialog::present()
{
    if (disposed_) {
        return;
    }
    if (window_) {
        window_->present();
    } else if (popover_) {
        popover_->popup();
    }
}

void QuickLookDialog::close()
{
    if (disposed_) {
        return;
    }
    if (edited_ && writable_ && origin_) {
        // Invalid hex is dropped here: closing never stages it.
        std::optional<std::string> value;
        SQLFieldType kind = SQL_FIELD_TYPE_TEXT;
        if (draft(value, kind)) {
            stage(value, kind);
        }
    }
    dispose_ui();
}

void QuickLookDialog::origin_reloaded(const std::shared_ptr<SQLRow>& row)
{
    if (disposed_ || !row_ || !column_) {
        return;
    }
    if (!window_) {
        dispose_ui();
        return;
    }
    if (!row) {
        // The row is gone: keep showing it, but never write into it again.
        row_gone_ = true;
        writable_ = false;
        apply_editable();
        return;
    }
    row_gone_ = false;
    row_ = row;
    load();
}

void QuickLookDialog::dispose_ui()
{
    if (disposed_) {
        return;
    }
    disposed_ = true;
    forget_origin();
    release_popover();
    if (window_) {
        window_->hide();
    }
    disposed_signal_.emit();
}

} // namespace Ostrel::Layouts
