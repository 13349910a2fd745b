#pragma once

#include "tokenizer/string_score.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>

namespace Ostrel {
class SQLDatabase;
}

namespace Ostrel::Partials {

// One tile of the database list dialog: a database icon and the database's
// name. It carries the score of its name against the dialog's search text,
// so that the dialog can rank the tiles, and a right-button press opens a
// menu that opens, creates or drops databases through the dialog.
class DatabaseItem : public Gtk::FlowBoxChild, public ScoreObject {
public:
    using DatabasePtr = std::shared_ptr<SQLDatabase>;

    // What the tile needs of the database list dialog, which outlives its
    // tiles.
    class Host {
    public:
        virtual ~Host() = default;
        // Opens the database in the dialog's workspace and closes the dialog.
        virtual void open_database(const DatabasePtr& database) = 0;
        // Asks for a name and creates a database.
        virtual void add_database() = 0;
        // Asks for the database's name as confirmation and drops it.
        virtual void drop_database(const DatabasePtr& database) = 0;
        // False for connections whose databases cannot be created or dropped.
        virtual bool get_can_create_and_drop() const = 0;
    };

    DatabaseItem(Host& database_dialog, const DatabasePtr& data, double score);

    // A managed tile; null (with a warning) without a database or a dialog.
    static DatabaseItem* create(Host* database_dialog, const DatabasePtr& data, double score);

    double get_score() const override { return score_; }

    Host& get_database_dialog() const { return database_dialog_; }
    const DatabasePtr& get_data() const { return data_; }
    // Replaces the database (the content is not rebuilt); notifies "data"
    // unless it is the same object.
    void set_data(const DatabasePtr& data);
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // The tile's context menu: "Open", and, when the dialog can create and
    // drop databases, "New..." and "Drop..." between separators.
    std::unique_ptr<Gtk::Menu> create_context_menu(GdkEventButton* event);
    // The menu shown last, or null.
    Gtk::Menu* get_context_menu() const { return context_menu_.get(); }

    Gtk::Label title;

    Gtk::Image& get_icon() { return icon_; }
    Gtk::Grid& get_grid() { return grid_; }
    Gtk::EventBox& get_event_box() { return event_box_; }

protected:
    bool on_button_press_event(GdkEventButton* event) override;

private:
    Host& database_dialog_;
    DatabasePtr data_;
    double score_;
    Gtk::EventBox event_box_;
    Gtk::Grid grid_;
    Gtk::Image icon_;
    std::unique_ptr<Gtk::Menu> context_menu_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Partials
