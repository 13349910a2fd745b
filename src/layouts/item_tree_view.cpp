#include "layouts/item_tree_view.hpp"

#include "drivers/sql_schema.hpp"
#include "layouts/workspace.hpp"
#include "models/connection_model.hpp"
#include "window.hpp"
#include "models/driver_model.hpp"

namespace Ostrel::Layouts {

namespace {

const char* icon_for(SQLItemType type)
{
    switch (type) {
    case SQL_ITEM_TYPE_VIEW:
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        return "zv-view-symbolic";
    case SQL_ITEM_TYPE_PROCEDURE:
    case SQL_ITEM_TYPE_FUNCTION:
        return "zv-function-symbolic";
    default:
        return "zv-table-symbolic";
    }
}

} // namespace

ItemTreeView::ItemTreeView(Workspace& workspace, ItemTabView& tab_view)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), workspace_(workspace), tab_view_(tab_view)
{
    get_style_context()->add_class("sidebar");
    schemas_.property_margin() = 6;
    schemas_.set_no_show_all(true);
    handlers_.push_back(schemas_.signal_changed().connect([this] {
        if (!syncing_)
            on_schema_list_changed();
    }));

    store_ = Gtk::ListStore::create(columns_);
    tree_.set_model(store_);
    tree_.set_headers_visible(false);
    tree_.set_enable_search(true);
    tree_.set_search_column(columns_.name);
    tree_.get_style_context()->add_class("source-list");
    auto* column = Gtk::manage(new Gtk::TreeViewColumn());
    auto* icon = Gtk::manage(new Gtk::CellRendererPixbuf());
    auto* name = Gtk::manage(new Gtk::CellRendererText());
    name->property_ellipsize() = Pango::ELLIPSIZE_END;
    column->pack_start(*icon, false);
    column->pack_start(*name, true);
    column->add_attribute(icon->property_icon_name(), columns_.icon);
    column->add_attribute(name->property_text(), columns_.name);
    tree_.append_column(*column);
    handlers_.push_back(
        tree_.get_selection()->signal_changed().connect(sigc::mem_fun(*this, &ItemTreeView::on_selection_changed)));
    tree_.signal_row_activated().connect([this](const Gtk::TreePath& path, Gtk::TreeViewColumn*) {
        if (auto item = item_at(path))
            workspace_.make_tab_with_item_strong(item);
    });
    tree_.signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            if (event->type != GDK_BUTTON_PRESS || event->button != 2)
                return false;
            Gtk::TreePath path;
            if (tree_.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path)) {
                if (auto item = item_at(path))
                    workspace_.open_in_new_tab(item);
            }
            return true;
        },
        false);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    scroll_.add(tree_);

    retry_.signal_clicked().connect([this] { workspace_.request_reconnect(); });
    retry_.set_halign(Gtk::ALIGN_CENTER);
    buttons_.property_margin() = 12;
    buttons_.attach(retry_, 0, 0, 1, 1);
    buttons_.set_halign(Gtk::ALIGN_CENTER);
    buttons_.set_no_show_all(true);

    pack_start(schemas_, false, false);
    pack_start(scroll_, true, true);
    pack_start(buttons_, false, false);
}

ItemTreeView::~ItemTreeView()
{
    for (auto& handler : handlers_)
        handler.disconnect();
}

void ItemTreeView::clean()
{
    syncing_ = true;
    store_->clear();
    items_.clear();
    schemas_.remove_all();
    schema_list_.clear();
    syncing_ = false;
    buttons_.hide();
    scroll_.show();
}

void ItemTreeView::change_schema(const std::shared_ptr<SQLSchema>& schema)
{
    for (std::size_t i = 0; i < schema_list_.size(); ++i) {
        if (schema_list_[i] == schema) {
            schemas_.set_active(static_cast<int>(i));
            return;
        }
    }
}

void ItemTreeView::on_schema_list_changed()
{
    auto facade = workspace_.get_driver();
    const int index = schemas_.get_active_row_number();
    int previous = -1;
    if (facade && facade->selected_schema) {
        for (std::size_t i = 0; i < facade->schemas.size(); ++i) {
            if (facade->schemas[i] && facade->schemas[i]->name == facade->selected_schema->name)
                previous = static_cast<int>(i);
        }
    }
    if (index == previous)
        return;
    workspace_.get_window().confirm_stop_tasks(
        &workspace_, OSTREL_TASK_STOP_ACTION_SWITCH, sigc::track_obj([this, index] { change_schema_index(index); }, *this),
        sigc::track_obj(
            [this, previous] {
                syncing_ = true;
                schemas_.set_active(previous);
                syncing_ = false;
            },
            *this));
}

void ItemTreeView::change_schema_index(int index)
{
    auto facade = workspace_.get_driver();
    if (!facade || index < 0 || index >= static_cast<int>(facade->schemas.size()))
        return;
    auto schema = facade->schemas[static_cast<std::size_t>(index)];
    if (!schema || (facade->selected_schema && facade->selected_schema->name == schema->name))
        return;
    const bool has_schema = facade->connection && facade->connection->has_schema();
    if (!has_schema)
        workspace_.set_name(schema->name);
    facade->selected_schema = schema;
    syncing_ = true;
    store_->clear();
    items_.clear();
    syncing_ = false;
    std::weak_ptr<Models::DriverModel> weak = facade;
    facade->change_schema([weak, schema, has_schema] {
        auto held = weak.lock();
        if (!held)
            return;
        held->reload_sections();
        if (has_schema)
            held->record_recent_schema(schema->name);
        if (held->conn)
            held->conn->set_selected_schema(schema->name);
    });
}

void ItemTreeView::update_schema_selector_visibility()
{
    auto facade = workspace_.get_driver();
    bool shown = true;
    if (facade && facade->conn && facade->conn->get_db_driver().value_or("") == "Redis")
        shown = false;
    else if (facade && facade->connection)
        shown = facade->connection->has_schema();
    schemas_.set_visible(shown);
}

void ItemTreeView::reload_schemas()
{
    auto facade = workspace_.get_driver();
    if (!facade)
        return;
    update_schema_selector_visibility();
    syncing_ = true;
    schemas_.remove_all();
    schema_list_ = facade->schemas;
    for (const auto& schema : schema_list_)
        schemas_.append(schema ? schema->name : std::string());
    syncing_ = false;
    buttons_.hide();
    scroll_.show();
    const int index = facade->preferred_schema_index();
    if (index >= 0)
        schemas_.set_active(index);
}

void ItemTreeView::reload_items()
{
    auto facade = workspace_.get_driver();
    syncing_ = true;
    store_->clear();
    items_.clear();
    if (facade && facade->root) {
        for (const auto& section : facade->root->children) {
            if (!section)
                continue;
            for (const auto& child : section->children) {
                if (!child)
                    continue;
                auto row = *store_->append();
                row[columns_.icon] = icon_for(child->type);
                row[columns_.name] = child->name;
                row[columns_.index] = static_cast<int>(items_.size());
                items_.push_back(child);
            }
        }
    }
    syncing_ = false;
}

void ItemTreeView::show_action_buttons()
{
    retry_.set_label("Retry");
    retry_.set_sensitive(true);
    scroll_.hide();
    buttons_.show_all();
}

void ItemTreeView::show_retrying()
{
    retry_.set_label("Retrying...");
    retry_.set_sensitive(false);
}

void ItemTreeView::update_sidebar_item(const ItemPtr&, bool)
{
    tree_.queue_draw();
}

ItemTreeView::ItemPtr ItemTreeView::item_at(const Gtk::TreePath& path) const
{
    auto iter = store_->get_iter(path);
    if (!iter)
        return nullptr;
    const int index = (*iter)[columns_.index];
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index)] : nullptr;
}

ItemTreeView::ItemPtr ItemTreeView::get_selected_item() const
{
    auto iter = const_cast<Gtk::TreeView&>(tree_).get_selection()->get_selected();
    return iter ? item_at(store_->get_path(iter)) : nullptr;
}

void ItemTreeView::select_sidebar_item(const ItemPtr& item)
{
    if (!item)
        return;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == item || items_[i]->compare(item)) {
            syncing_ = true;
            Gtk::TreePath path(std::to_string(i));
            tree_.get_selection()->select(path);
            tree_.scroll_to_row(path);
            syncing_ = false;
            return;
        }
    }
    clear_selection();
}

void ItemTreeView::clear_selection()
{
    syncing_ = true;
    tree_.get_selection()->unselect_all();
    syncing_ = false;
}

void ItemTreeView::on_selection_changed()
{
    if (syncing_)
        return;
    if (auto item = get_selected_item())
        workspace_.open_item(item);
}

} // namespace Ostrel::Layouts
