#include "layouts/query_view.hpp"

#include "application.hpp"
#include "layouts/main_tab_header.hpp"
#include "layouts/life_guard.hpp"
#include "layouts/main_tab_view.hpp"
#include "layouts/result_tab_view.hpp"
#include "layouts/workspace.hpp"
#include "layouts/workspace_tab_view.hpp"
#include "library/sql_formatter/dialect/standardsql_dialect.hpp"
#include "library/sql_formatter/formatter.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/file_model.hpp"
#include "models/setting_model.hpp"
#include "services/connection_data_files.hpp"
#include "services/safe_mode_service.hpp"
#include "services/setting_service.hpp"
#include "tokenizer/tokenizer.hpp"
#include "utils.hpp"
#include "window.hpp"

namespace Ostrel::Layouts {

namespace {

bool auto_save_disabled()
{
    auto service = Services::SettingService::instance();
    return service && service->settings && service->settings->get_disable_auto_save_queries();
}

std::string next_tab_id()
{
    static unsigned counter = 0;
    return "query-tab-" + std::to_string(++counter);
}

} // namespace

QueryView::QueryView(Workspace& workspace)
    : Gtk::Paned(Gtk::ORIENTATION_VERTICAL), MainTabItem(true), workspace_(workspace), tab_id_(next_tab_id())
{
    set_size_request(240, -1);

    run_button_.set_tooltip_text("Run the statement at the cursor");
    run_button_.signal_clicked().connect([this] { run_current_query(); });
    run_all_button_.set_tooltip_text("Run every statement");
    run_all_button_.signal_clicked().connect([this] { run_all_queries(); });
    toolbar_.property_margin() = 4;
    toolbar_.pack_start(run_button_, false, false);
    toolbar_.pack_start(run_all_button_, false, false);

    editor_.set_monospace(true);
    editor_.set_left_margin(6);
    editor_.set_top_margin(4);
    editor_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    editor_.get_buffer()->signal_modified_changed().connect(sigc::mem_fun(*this, &QueryView::on_modified_changed));
    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    scroll_.add(editor_);

    top_.pack_start(toolbar_, false, false);
    top_.pack_start(scroll_, true, true);

    result_tab_view_ = Gtk::manage(new ResultTabView(workspace_));
    pack1(top_, true, false);
    pack2(*result_tab_view_, true, false);
    set_position(220);
}

QueryView::~QueryView()
{
    life_.reset();
    focus_on_map_.disconnect();
}

void QueryView::confirm_discard_changes(Gtk::Window* parent, Action discard, Action keep,
                                        const Glib::RefPtr<Gio::Cancellable>& cancellable)
{
    if (auto* window = dynamic_cast<Window*>(parent)) {
        window->confirm_discard_changes(std::move(discard), std::move(keep), cancellable);
        return;
    }
    auto* dialog = new Gtk::MessageDialog("Warning", false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true);
    if (parent)
        dialog->set_transient_for(*parent);
    dialog->set_secondary_text("Discard all changes?\nTips: You can save the changes by pressing: Ctrl + S");
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Discard", Gtk::RESPONSE_ACCEPT);
    dialog->set_default_response(Gtk::RESPONSE_CANCEL);
    dialog->signal_response().connect([dialog, discard, keep](int response) {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
        if (response == Gtk::RESPONSE_ACCEPT) {
            if (discard)
                discard();
        } else if (keep) {
            keep();
        }
    });
    dialog->show();
}

bool QueryView::confirm_discard_unsaved(Window& window, Workspace* workspace,
                                        const Glib::RefPtr<Gio::Cancellable>& cancellable, Action discard,
                                        Action keep)
{
    if (!auto_save_disabled() || !window.workspace_tab)
        return false;
    bool unsaved = false;
    for (Workspace* candidate : window.workspace_tab->get_workspaces()) {
        if ((!workspace || candidate == workspace) && candidate->has_unsaved_queries())
            unsaved = true;
    }
    if (!unsaved)
        return false;
    window.confirm_discard_changes(std::move(discard), std::move(keep), cancellable);
    return true;
}

std::string QueryView::get_text() const
{
    return const_cast<Gtk::TextView&>(editor_).get_buffer()->get_text();
}

bool QueryView::has_unsaved_changes() const
{
    return !is_primary_ && file_ && auto_save_disabled() && !is_loading_file_ &&
           const_cast<Gtk::TextView&>(editor_).get_buffer()->get_modified();
}

void QueryView::auto_save()
{
    if (!is_primary_ && file_ && auto_save_disabled())
        return;
    save_data();
}

void QueryView::save_data()
{
    auto buffer = editor_.get_buffer();
    if (is_primary_) {
        auto driver = workspace_.get_driver();
        const auto& files = workspace_.get_window().get_app().data_files();
        if (driver && files)
            files->save_tmp_sql(driver, buffer->get_text());
        buffer->set_modified(false);
        return;
    }
    if (file_ && !is_loading_file_ && buffer->get_modified()) {
        if (Services::ConnectionDataFiles::save_file(file_->get_path(), buffer->get_text())) {
            buffer->set_modified(false);
            file_->is_saved = true;
        }
    }
}

void QueryView::load_query()
{
    auto driver = workspace_.get_driver();
    const auto& files = workspace_.get_window().get_app().data_files();
    is_primary_ = true;
    if (driver && files)
        set_text(files->load_tmp_sql(driver));
    editor_.get_buffer()->set_modified(false);
}

void QueryView::set_text(const std::string& raw)
{
    editor_.get_buffer()->set_text(raw);
}

void QueryView::set_file(const FilePtr& file)
{
    file_ = file;
    if (file_)
        file_->is_saved = true;
}

void QueryView::load_file()
{
    if (!file_)
        return;
    is_loading_file_ = true;
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            is_loading_file_ = false;
            if (!file_ || is_destroyed_)
                return;
            set_text(Services::ConnectionDataFiles::load_file(file_->get_path()));
            editor_.get_buffer()->set_modified(false);
        },
        *this));
}

std::string QueryView::tab_name() const
{
    return file_ ? file_->get_name() : std::string("SQL Query");
}

void QueryView::on_modified_changed()
{
    auto buffer = editor_.get_buffer();
    if (file_)
        file_->is_saved = !buffer->get_modified();
    if (!show_file_name_on_edit_ || !file_)
        return;
    show_file_name_on_edit_ = false;
    auto* notebook = dynamic_cast<Gtk::Notebook*>(get_parent());
    if (auto* header = notebook ? dynamic_cast<MainTabHeader*>(notebook->get_tab_label(*this)) : nullptr) {
        header->update_title(file_->get_name());
        header->set_tab_header_markup();
    }
}

void QueryView::prepare_for_destroy()
{
    is_destroyed_ = true;
    focus_on_map_.disconnect();
}

void QueryView::focus_editor()
{
    if (editor_.get_mapped()) {
        editor_.grab_focus();
        return;
    }
    focus_on_map_.disconnect();
    focus_on_map_ = editor_.signal_map().connect([this] {
        focus_on_map_.disconnect();
        if (!is_destroyed_)
            editor_.grab_focus();
    });
}

void QueryView::set_focus_state(bool is_focused)
{
    result_tab_view_->set_focus_state(is_focused);
}

void QueryView::show_result_search()
{
    result_tab_view_->show_result_search();
}

void QueryView::reload_data(bool approve)
{
    result_tab_view_->reload_data(approve);
}

void QueryView::update_selected_rows()
{
    result_tab_view_->update_selected_rows();
}

std::vector<std::string> QueryView::split(const std::string& text) const
{
    auto driver = workspace_.get_driver();
    std::optional<std::string> kind;
    if (driver && driver->conn)
        kind = driver->conn->get_db_driver();
    std::vector<std::string> statements;
    for (auto& statement : Tokenizer(text, kind).split_string_into_queries()) {
        if (!Utils::trim_ascii(statement).empty())
            statements.push_back(std::move(statement));
    }
    return statements;
}

void QueryView::run_all_queries()
{
    if (is_loading_file_)
        return;
    run(split(get_text()));
}

void QueryView::run_current_query()
{
    if (is_loading_file_)
        return;
    auto buffer = editor_.get_buffer();
    const std::string text = buffer->get_text();
    // Byte offset of the cursor.
    const Glib::ustring before = buffer->get_text(buffer->begin(), buffer->get_insert()->get_iter());
    const std::size_t cursor = before.bytes();
    std::size_t start = 0;
    std::string current;
    for (const auto& statement : Tokenizer(text).split_string_into_queries()) {
        current = statement;
        start += statement.size();
        if (start >= cursor && !Utils::trim_ascii(statement).empty())
            break;
    }
    run(split(current));
}

void QueryView::append_and_run(const std::string& code)
{
    auto buffer = editor_.get_buffer();
    const std::string text = buffer->get_text();
    std::string addition = code;
    if (!text.empty() && text.back() != '\n')
        addition = "\n" + addition;
    buffer->insert(buffer->end(), addition);
    run(split(code));
}

void QueryView::run(std::vector<std::string> statements)
{
    auto driver = workspace_.get_driver();
    if (is_running_ || statements.empty() || !driver)
        return;
    is_running_ = true;
    run_button_.set_sensitive(false);
    run_all_button_.set_sensitive(false);
    auto batch = std::make_shared<const Services::SafeModeStatements>(std::move(statements));
    Window& window = workspace_.get_window();
    if (!window.safe_mode_service) {
        finish_run();
        return;
    }
    window.safe_mode_service->validate_queries(
        window.safe_mode_prompter(), driver->conn, batch, false,
        while_alive(life_, [this, batch](bool ok) {
            if (!ok || is_destroyed_) {
                finish_run();
                return;
            }
            auto snapshots = std::make_shared<const std::vector<ColumnOrderSnapshotPtr>>(
                result_tab_view_->capture_column_orders());
            result_tab_view_->clear_tabs();
            execute(batch, 0, snapshots);
        }));
}

void QueryView::execute(std::shared_ptr<const std::vector<std::string>> statements, std::size_t index,
                        std::shared_ptr<const std::vector<ColumnOrderSnapshotPtr>> snapshots)
{
    auto driver = workspace_.get_driver();
    if (index >= statements->size() || !driver || is_destroyed_) {
        finish_run();
        return;
    }
    auto answer = [this, statements, index, snapshots](const std::shared_ptr<SQLResult>& result) {
        const auto snapshot = index < snapshots->size() ? (*snapshots)[index] : nullptr;
        bool stop = false;
        for (auto r = result; r; r = r->next_result) {
            result_tab_view_->add_tab(r, snapshot);
            stop = stop || r->status != SQL_RESULT_STATUS_OK;
        }
        // A failed statement ends the run.
        if (!result || stop) {
            finish_run();
            return;
        }
        execute(statements, index + 1, snapshots);
    };
    driver->execute_query((*statements)[index], while_alive(life_, std::move(answer)));
}

void QueryView::finish_run()
{
    is_running_ = false;
    run_button_.set_sensitive(true);
    run_all_button_.set_sensitive(true);
    workspace_.reload_history();
    run_finished_.emit();
}

void QueryView::replace_selection_or_all(const std::function<std::string(const std::string&)>& change)
{
    auto buffer = editor_.get_buffer();
    Gtk::TextIter start, end;
    if (!buffer->get_selection_bounds(start, end)) {
        start = buffer->begin();
        end = buffer->end();
    }
    const std::string text = buffer->get_text(start, end);
    if (Utils::trim_ascii(text).empty())
        return;
    const std::string changed = change(text);
    auto at = buffer->erase(start, end);
    buffer->insert(at, changed);
}

void QueryView::beautify_current_query()
{
    replace_selection_or_all(
        [](const std::string& text) { return Formatter::create(StandardSQLDialect::create())->format(text); });
}

void QueryView::uglify_current_query()
{
    replace_selection_or_all(
        [](const std::string& text) { return Formatter::create(StandardSQLDialect::create())->uglify(text); });
}

void QueryView::toggle_comments(CommentType comment_type)
{
    if (comment_type == COMMENT_TYPE_NONE)
        return;
    replace_selection_or_all([comment_type](const std::string& text) {
        if (comment_type == COMMENT_TYPE_BLOCK) {
            const std::string_view inner = Utils::trim_ascii(text);
            if (inner.size() >= 4 && inner.substr(0, 2) == "/*" && inner.substr(inner.size() - 2) == "*/")
                return std::string(inner.substr(2, inner.size() - 4));
            return "/*" + text + "*/";
        }
        std::vector<std::string> lines;
        std::size_t begin = 0;
        bool all_commented = true;
        while (begin <= text.size()) {
            const auto end = text.find('\n', begin);
            lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
            begin = end == std::string::npos ? text.size() + 1 : end + 1;
            if (lines.back().compare(0, 3, "-- ") != 0)
                all_commented = false;
        }
        for (auto& line : lines)
            line = all_commented ? line.substr(3) : "-- " + line;
        return Utils::join(lines, "\n");
    });
}

} // namespace Ostrel::Layouts
