#pragma once

#include "tokenizer/string_score.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <variant>

namespace Ostrel {
class SQLDatabase;
class SQLItem;
class SQLSchema;
namespace Models {
class FileModel;
}
} // namespace Ostrel

namespace Ostrel::Partials {

// One result row of the Open Anything palette: an object of the open
// connection, a saved query file, or a feature of the program (a window
// action, shown with its shortcut). The row carries the score the palette
// gave it; the palette reads back the kind, the subject, the title, the
// description, the icon name and the action name.
class OpenAnythingItem : public Gtk::FlowBoxChild, public ScoreObject {
public:
    enum ItemType {
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_DATABASE = 0,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_SCHEMA = 1,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_TABLE = 2,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_MVIEW = 3,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_VIEW = 4,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FILE = 5,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FEATURE = 6,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_SEQUENCE = 7,
        OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_USER_DEFINED = 8,
    };

    // The nick of a kind ("database", "schema", "table", "mview", "view",
    // "file", "feature", "sequence", "user-defined"); "" outside the range.
    static const char* item_type_nick(ItemType kind);

    // The subject of a row: a database, a schema, an object (table,
    // materialized view, view, sequence, user-defined type) or a saved query
    // file; nothing for a feature.
    using Subject = std::variant<std::monostate, std::shared_ptr<SQLDatabase>, std::shared_ptr<SQLSchema>,
                                 std::shared_ptr<SQLItem>, std::shared_ptr<Models::FileModel>>;

    // A row for an object. A subject that is not the kind's type gives a row
    // without a title (with a warning).
    OpenAnythingItem(const Subject& data, ItemType kind, double score);
    // A row for a window action (`action_name` without "win.").
    OpenAnythingItem(const std::string& title, const std::string& action_name, const std::string& icon_name,
                     double score);

    // Managed rows.
    static OpenAnythingItem* create(const Subject& data, ItemType kind, double score);
    static OpenAnythingItem* create_feature(const std::string& title, const std::string& action_name,
                                            const std::string& icon_name, double score);

    double get_score() const override { return score_; }

    const Subject& get_data() const { return data_; }
    ItemType get_kind() const { return kind_; }
    const std::string& get_icon_name() const { return icon_name_; }
    const std::string& get_description() const { return description_; }
    // The title label's text; "" without a title label.
    std::string get_title_text() const;

    // The feature's window action without "win."; "" in every other row.
    std::string action_name;

    Gtk::Image& get_logo() { return logo_; }
    Gtk::Label* get_title() const { return title_; }
    // The shortcut label of a feature whose action has one, else null.
    Gtk::Label* get_shortcut() const { return shortcut_; }
    Gtk::Grid& get_grid() { return grid_; }
    Gtk::EventBox& get_event_box() { return event_box_; }

private:
    void build_layout();
    Gtk::Label* make_title(const std::string& text);

    Subject data_;
    ItemType kind_;
    Gtk::Label* title_ = nullptr;
    Gtk::Image logo_;
    double score_;
    std::string icon_name_;
    std::string description_;
    Gtk::Label* shortcut_ = nullptr;
    Gtk::Grid grid_;
    Gtk::EventBox event_box_;
};

} // namespace Ostrel::Partials
