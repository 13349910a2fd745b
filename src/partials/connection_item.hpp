#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Partials {

class ConnectionTagLabel;

// A name with a pill after it. The pill sits right after the name text,
// never pushed to the far edge, and the name gives way first: the pill gets
// its natural width (at most the whole width), the name what is left of its
// natural width, ellipsized. Mirrored in right-to-left text.
class ConnectionItemTitleRow : public Gtk::Box {
public:
    // Packs the name label at the start. The label stays the caller's.
    explicit ConnectionItemTitleRow(Gtk::Label& name_label);

    // Replaces the pill (null: none). A managed pill that is replaced is
    // released with the box's reference.
    void set_pill(Gtk::Label* pill_label);
    Gtk::Label* get_pill() const { return pill_label_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    Gtk::Label* name_label_;
    Gtk::Label* pill_label_ = nullptr;
};

// The list-box row of one saved connection in the connection lists and the
// connection picker: the driver's logo, the name with the tag pill, and a
// dimmed detail line. It is built once from the connection as it is then;
// the lists build new rows after every change.
//
// Rows are reordered, and moved into and out of groups, by drag and drop
// within the process (target "CONNECTIONITEM"); a group row of the
// connection list dropped on a row moves that group. Every move is saved at
// once through the setting service, which then announces
// "connection-changed".
class ConnectionItem : public Gtk::ListBoxRow {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;

    static constexpr int LOGO_SIZE = 27;

    explicit ConnectionItem(const ConnectionPtr& data);
    ~ConnectionItem() override;

    // A managed row; null (with a warning) without a connection.
    static ConnectionItem* create(const ConnectionPtr& data);

    // The two looks the lists apply after construction: the picker's
    // standard cell, and the welcome list's capsule row ("qx-welcome-row")
    // with the standard cell.
    void use_standard_cell();
    void use_welcome_cell();

    // The logo stem of a driver name ("PostgreSQL" -> "postgres"); the empty
    // text for a name outside the table (compared exactly).
    static std::string get_logo_resource(const std::string& db_driver);
    // The resource path of a driver name's logo.
    static std::string logo_path_for(const std::string& db_driver);
    // The detail line of a connection: the file (SQLite, DuckDB) or the host
    // ("127.0.0.1" when empty), "SSH : " in front for a tunnel, " : " and the
    // database name after it; a libSQL connection shows its URL alone.
    static std::string detail_text(const Models::ConnectionModel& connection);

    // Loads the logo at the logo's scale factor; "image-missing" when the
    // image cannot be read.
    void load_logo();
    // The logo image of a resource path for a screen of scale factor
    // `scale`: LOGO_SIZE * scale pixels square (aspect kept), drawn at
    // LOGO_SIZE logical pixels. Null when the image cannot be read.
    static Cairo::RefPtr<Cairo::Surface> logo_surface(const std::string& resource_path, int scale);
    const std::string& get_logo_path() const { return logo_path_; }
    Gtk::Image& get_logo() { return logo_; }

    const ConnectionPtr& get_data() const { return data_; }
    // Replaces the connection (the content is not rebuilt); notifies "data"
    // unless it is the same object.
    void set_data(const ConnectionPtr& data);
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // ---- Drag and drop (the row's own handlers) ----
    void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& selection,
                          guint info, guint time) override;
    bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
    void on_drag_leave(const Glib::RefPtr<Gdk::DragContext>& context, guint time) override;
    // "drag-end": brings the dragged row back.
    void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                               const Gtk::SelectionData& selection, guint info, guint time) override;

    // Public parts.
    Gtk::Label title;
    // Present only when the connection has a tag (managed).
    ConnectionTagLabel* tag = nullptr;
    Gtk::Label detail;
    Gtk::Revealer main_revealer;

    Gtk::Revealer& get_motion_revealer() { return motion_revealer_; }
    Gtk::Box& get_text_box() { return text_box_; }
    ConnectionItemTitleRow& get_title_row() { return title_row_; }

private:
    void build_drag_and_drop();
    void drop_connection(const ConnectionItem& source);
    void drop_group(const Gtk::Widget& source);

    ConnectionPtr data_;
    Gtk::Image logo_;
    Gtk::Box text_box_{Gtk::ORIENTATION_VERTICAL, 0};
    ConnectionItemTitleRow title_row_{title};
    std::string logo_path_;
    Gtk::Revealer motion_revealer_;
    Gtk::EventBox event_box_;
    Gtk::Grid grid_;
    Gtk::Grid indicator_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Partials
