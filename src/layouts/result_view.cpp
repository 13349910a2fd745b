#include "layouts/result_view.hpp"

#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_item.hpp"
#include "layouts/result_chart.hpp"
#include "layouts/result_tab_view.hpp"
#include "layouts/workspace.hpp"
#include "partials/data_view.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"
#include "window.hpp"

namespace Ostrel::Layouts {

namespace {

bool shows_row_numbers()
{
    auto service = Services::SettingService::instance();
    return service && service->settings && service->settings->get_show_row_number_in_query_result() == 1;
}

std::string trimmed(std::string_view text)
{
    return std::string(Utils::trim_ascii(text));
}

} // namespace

// ---- Find bar --------------------------------------------------------------------

ResultSearch::ResultSearch(ResultView& result_view, Partials::DataView& data_view)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), result_view_(result_view)
{
    entry_.set_placeholder_text("Search...");
    // The grid keeps the rows that contain the text.
    entry_.signal_search_changed().connect([&data_view, this] {
        data_view.update_search_content(entry_.get_text());
        data_view.refilter();
    });
    entry_.set_hexpand(true);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("zv-window-close-symbolic", Gtk::ICON_SIZE_MENU);
    close_button_.set_image(*icon);
    close_button_.set_relief(Gtk::RELIEF_NONE);
    close_button_.set_tooltip_text("Close");
    close_button_.signal_clicked().connect([this] { result_view_.hide_search(); });
    property_margin() = 4;
    pack_start(entry_, true, true);
    pack_start(close_button_, false, false);
    show_all_children();
}

bool ResultSearch::clear_search()
{
    if (entry_.get_text().empty())
        return false;
    entry_.set_text("");
    // The grid shows every row again at once, not after the entry's delay.
    g_signal_emit_by_name(entry_.gobj(), "search-changed");
    return true;
}

// ---- Result view ------------------------------------------------------------------

const std::array<const char*, 8> ResultView::chart_comment_prefixes = {
    "-- ostrel barchart", "-- ostrel linechart", "-- ostrel piechart", "-- ostrel chart",
    "-- barchart",        "-- linechart",        "-- piechart",        "-- chart",
};

ResultView::ResultView(Workspace& workspace, ResultTabView& tab_view)
    : workspace_(workspace), tab_view_(tab_view), data_view_(Partials::DataView::create(workspace.grid_host()))
{
    set_size_request(200, -1);

    data_view_->options.allow_column_reorder = true;
    data_view_->quick_look_shortcut = true;
    data_view_->type = SQL_ROW_TYPE_DATA;
    data_view_->show_row_number = shows_row_numbers();
    data_view_->signal_data_modified().connect([this] {
        if (data_view_->result && data_view_->result->item)
            workspace_.update_sidebar_item(data_view_->result->item, false);
    });
    if (auto service = Services::SettingService::instance()) {
        row_number_changed_ = service->signal_show_row_number_in_query_result_changed().connect([this] {
            data_view_->show_row_number = shows_row_numbers();
            data_view_->show_row_number_setting_changed = true;
            data_view_->reload_data(false, false);
        });
    }

    chart_view_ = Gtk::manage(new ResultChart(workspace));

    message_.get_style_context()->add_class("qx-query-message");
    message_.set_line_wrap(true);
    message_.set_line_wrap_mode(Pango::WRAP_WORD);
    message_.set_hexpand(true);
    message_.set_vexpand(true);
    message_.property_margin() = 5;
    message_.set_halign(Gtk::ALIGN_START);
    message_.set_valign(Gtk::ALIGN_START);
    message_.set_selectable(true);

    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll_.set_hexpand(true);
    scroll_.set_vexpand(true);

    result_search_ = Gtk::manage(new ResultSearch(*this, *data_view_));
    result_search_->set_no_show_all(true);
    hide_search();

    scroll_.add(*data_view_);
    scroll_.show_all();
    chart_scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    chart_scroll_.set_hexpand(true);
    chart_scroll_.set_vexpand(true);
    chart_scroll_.add(*chart_view_);
    chart_scroll_.show_all();

    overlay_.add(scroll_);
    data_view_->jump_host = &overlay_;
    data_view_->allows_jump = true;

    data_grid_.set_column_spacing(5);
    data_grid_.attach(*result_search_, 0, 0, 1, 1);
    data_grid_.attach(overlay_, 0, 1, 1, 1);

    stack_.add(data_grid_, "data_view");
    stack_.add(message_, "message");
    stack_.add(chart_scroll_, "chart_view");
    frame_.set_shadow_type(Gtk::SHADOW_NONE);
    frame_.add(stack_);
    attach(frame_, 0, 1, 1, 1);

    timestamp_label_.set_size_request(80, -1);
    timestamp_label_.set_xalign(0);
    counter_label_.set_hexpand(true);
    counter_label_.set_ellipsize(Pango::ELLIPSIZE_END);
    counter_label_.set_size_request(1, -1);

    for (Gtk::ToggleButton* toggle : {&data_button_, &message_button_, &chart_button_}) {
        toggle->set_size_request(80, -1);
        toggles_.add(*toggle);
    }
    toggles_.set_layout(Gtk::BUTTONBOX_EXPAND);
    toggles_.set_valign(Gtk::ALIGN_CENTER);
    data_button_clicked_ = data_button_.signal_clicked().connect([this] { on_toggle("data_view"); });
    message_button_clicked_ = message_button_.signal_clicked().connect([this] { on_toggle("message"); });
    chart_button_clicked_ = chart_button_.signal_clicked().connect([this] { on_toggle("chart_view"); });

    auto* find_icon = Gtk::manage(new Gtk::Image());
    find_icon->set_from_icon_name("zv-search-symbolic", Gtk::ICON_SIZE_BUTTON);
    search_button_.set_image(*find_icon);
    search_button_.set_tooltip_text("Search");
    search_button_.signal_clicked().connect([this] { toggle_search(); });

    export_button_.set_size_request(80, -1);
    // Result export arrives with the export dialogs.
    export_button_.set_sensitive(false);

    bar_.attach(toggles_, 0, 0, 1, 1);
    bar_.attach(timestamp_label_, 1, 0, 1, 1);
    bar_.attach(counter_label_, 2, 0, 1, 1);
    bar_.attach(search_button_, 3, 0, 1, 1);
    bar_.attach(export_button_, 4, 0, 1, 1);
    UIUtils::even_bar(bar_);
    auto* bar_scroll = UIUtils::shrinkable_bar(bar_);
    bar_scroll->get_style_context()->add_class("qx-bar-top-line");
    attach(*bar_scroll, 0, 2, 1, 1);

    escape_ = workspace_.get_window().signal_request_escape().connect([this] { handle_escape(); });
}

ResultView::~ResultView()
{
    escape_.disconnect();
    row_number_changed_.disconnect();
}

void ResultView::update_selected_rows()
{
    data_view_->update_selected_rows();
}

void ResultView::reload_data_with_approval(bool approve)
{
    data_view_->reload_data(approve, false);
}

ColumnOrderSnapshotPtr ResultView::capture_column_order() const
{
    return Layouts::capture_column_order(*data_view_);
}

void ResultView::set_focus_state(bool is_focused)
{
    data_view_->set_focus_state(is_focused);
}

void ResultView::on_toggle(const std::string& name)
{
    show_tab(name);
    tab_view_.current_tab = name;
}

std::string ResultView::row_count_text(const SQLResult& result)
{
    const auto n = static_cast<uint64_t>(result.rows ? result.rows->size() : 0);
    std::string text = SQLHelper::pretty_number(n, ",") + " rows";
    if (result.is_auto_limit && result.auto_row_limit > 0)
        text += " (auto limit " + SQLHelper::pretty_number(static_cast<uint64_t>(result.auto_row_limit), ",") +
                " rows)";
    return text;
}

void ResultView::reload_data(const std::shared_ptr<SQLResult>& result, const ColumnOrderSnapshotPtr& column_order)
{
    if (!result)
        return;
    counter_label_.set_text(row_count_text(*result));
    timestamp_label_.set_text(result->duration);
    if (result->status != SQL_RESULT_STATUS_OK) {
        if (result->status == SQL_RESULT_STATUS_DISCONNECTED)
            workspace_.show_reconnect_if_needed();
        counter_label_.set_text("Error");
    }
    message_.set_line_wrap_mode(result->is_mongo_shell ? Pango::WRAP_WORD_CHAR : Pango::WRAP_WORD);

    if (result->status == SQL_RESULT_STATUS_OK && result->columns && !result->columns->empty()) {
        // Rows are editable only with the key of their table among the
        // result's columns, whatever the database: an edit without it could
        // change every row that looks alike.
        bool missing_key = false;
        if (result->item)
            missing_key = !(result->item->is_meta_loaded && result->item->has_result_key(*result->columns));
        result->missing_key = missing_key;
        data_view_->options.allow_editing = !missing_key;

        result_search_->load_data(result);
        data_view_->result = result;
        data_view_->load_data();
        restore_column_order(*data_view_, column_order);
        message_.set_text(result->message.value_or(""));
        chart_view_->load_data(result);

        const std::string prefix = find_chart_prefix(result->query.value_or(""), result->is_mongo_shell);
        if (!prefix.empty()) {
            configure_chart(prefix, result);
            show_tab("chart_view");
            return;
        }
        const bool no_rows = !result->rows || result->rows->empty();
        if (tab_view_.current_tab == "data_view" && no_rows)
            show_tab("message");
        else
            show_tab(tab_view_.current_tab);
        return;
    }
    const std::string text = result->message.value_or("");
    message_.set_text(!text.empty() ? text : std::to_string(result->rows_affected) + " rows affected");
    show_tab("message");
}

std::string ResultView::find_chart_prefix(const std::string& query, bool is_mongo_shell)
{
    const std::string lowered = Utils::ascii_lower(trimmed(query));
    for (const char* candidate : chart_comment_prefixes) {
        std::string prefix = candidate;
        if (is_mongo_shell)
            prefix.replace(0, 2, "//");
        if (lowered.starts_with(prefix))
            return prefix;
    }
    return {};
}

ChartInfo ResultView::get_chart_info_from_comment(const std::string& query, const std::string& prefix)
{
    ChartInfo info;
    // Lower-casing ASCII letters keeps every byte offset, so the lowered text
    // finds the comment and the original text gives the names.
    const std::string original = trimmed(query);
    const std::string lowered = Utils::ascii_lower(original);
    const std::string lowered_prefix = Utils::ascii_lower(prefix);
    const auto at = lowered_prefix.empty() ? std::string::npos : lowered.rfind(lowered_prefix);
    std::string line = at == std::string::npos ? original : original.substr(at + lowered_prefix.size());
    line = trimmed(line);
    if (const auto end = line.find('\n'); end != std::string::npos)
        line = line.substr(0, end);
    line = trimmed(line);

    static const std::array<const char*, 4> keys = {"x:", "y:", "value:", "label:"};
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto comma = line.find(',', start);
        const std::string part = trimmed(line.substr(start, comma == std::string::npos ? std::string::npos
                                                                                        : comma - start));
        start = comma == std::string::npos ? line.size() + 1 : comma + 1;
        const std::string lowered_part = Utils::ascii_lower(part);
        for (const char* key : keys) {
            if (!lowered_part.starts_with(key))
                continue;
            const auto key_at = lowered_part.rfind(key);
            const std::string value = trimmed(part.substr(key_at + std::string(key).size()));
            const std::string name = key;
            if (name == "x:")
                info.x = value;
            else if (name == "y:") {
                if (!value.empty())
                    info.y.push_back(value);
            } else if (name == "value:")
                info.value = value;
            else
                info.label = value;
            break;
        }
    }
    return info;
}

std::string ResultView::resolve_chart_column(const std::string& name, const SQLColumnList& columns)
{
    const std::shared_ptr<SQLColumn>* folded = nullptr;
    int folded_count = 0;
    for (const auto& column : columns) {
        if (!column)
            continue;
        if (column->name == name)
            return name;
        if (Utils::ascii_lower(column->name) == Utils::ascii_lower(name)) {
            folded = &column;
            ++folded_count;
        }
    }
    return folded_count == 1 ? (*folded)->name : name;
}

void ResultView::configure_chart(const std::string& prefix, const std::shared_ptr<SQLResult>& result)
{
    const ChartInfo info = get_chart_info_from_comment(result->query.value_or(""), prefix);
    const SQLColumnList columns = result->columns ? *result->columns : SQLColumnList{};
    const auto resolve = [&](const std::string& name) { return resolve_chart_column(name, columns); };
    if (prefix.find("pie") != std::string::npos) {
        chart_view_->set_pie_chart_info(resolve(info.value), resolve(info.label));
        return;
    }
    std::vector<std::string> y;
    for (const auto& name : info.y)
        y.push_back(resolve(name));
    chart_view_->set_xy_chart_info(prefix.find("bar") != std::string::npos ? "bar" : "line", resolve(info.x),
                                   Utils::join(y, " "));
}

void ResultView::show_tab(const std::string& tab_name)
{
    if (disable_event_ || !stack_.get_child_by_name(tab_name))
        return;
    data_button_clicked_.block();
    message_button_clicked_.block();
    chart_button_clicked_.block();
    disable_event_ = true;
    data_button_.set_active(tab_name == "data_view");
    message_button_.set_active(tab_name == "message");
    chart_button_.set_active(tab_name == "chart_view");
    disable_event_ = false;
    stack_.set_visible_child(tab_name, Gtk::STACK_TRANSITION_TYPE_NONE);
    data_button_clicked_.unblock();
    message_button_clicked_.unblock();
    chart_button_clicked_.unblock();
}

void ResultView::toggle_search()
{
    if (data_view_->get_search_visible())
        hide_search();
    else
        show_search();
}

void ResultView::show_search()
{
    result_search_->show();
    result_search_->focus_on_search_entry();
    data_view_->set_search_visible(true);
}

void ResultView::hide_search()
{
    result_search_->hide();
    data_view_->set_search_visible(false);
}

void ResultView::handle_escape()
{
    if (!data_view_->get_search_visible() || !result_search_->entry_is_focused())
        return;
    if (!result_search_->clear_search())
        hide_search();
}

} // namespace Ostrel::Layouts
