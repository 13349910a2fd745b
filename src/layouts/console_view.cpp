#include "layouts/console_view.hpp"

#include "services/setting_service.hpp"
#include "services/ui/source_languages.hpp"
#include "utils.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

namespace {

void init_source_view()
{
    static bool done = false;
    if (!done) {
        Gsv::init();
        done = true;
    }
}

// The scheme the theme writes for editors, when the theme installed one.
Glib::RefPtr<Gsv::StyleScheme> console_scheme()
{
    return Gsv::StyleSchemeManager::get_default()->get_scheme("ostrel-theme");
}

// Bytes of the first `chars` characters of `text`.
std::size_t byte_offset(const std::string& text, long chars)
{
    const char* start = text.c_str();
    return static_cast<std::size_t>(g_utf8_offset_to_pointer(start, chars) - start);
}

} // namespace

ConsoleView::ConsoleView(Workspace& workspace) : workspace_(workspace)
{
    init_source_view();
    pending_->view = this;
    set_size_request(-1, 240);

    placeholder_label_.set_markup("<span weight=\"medium\">" + Glib::Markup::escape_text(placeholder_text) +
                                  "</span>");
    placeholder_label_.set_hexpand(true);
    placeholder_label_.set_vexpand(true);
    placeholder_label_.property_margin() = 5;
    placeholder_label_.set_justify(Gtk::JUSTIFY_CENTER);
    placeholder_label_.set_no_show_all(true);

    buffer_ = Gsv::Buffer::create();
    if (auto language = Gsv::LanguageManager::get_default()->get_language("sql"))
        buffer_->set_language(language);
    if (auto scheme = console_scheme())
        buffer_->set_style_scheme(scheme);
    buffer_->set_highlight_syntax(true);
    buffer_->set_highlight_matching_brackets(true);
    buffer_->set_text("");
    buffer_->signal_changed().connect([this] { update_layout(); }, true);
    buffer_->signal_insert().connect([this](const Gtk::TextIter&, const Glib::ustring&, int) { scroll_to_end(); },
                                     true);

    editor_ = std::make_unique<Gsv::View>(buffer_);
    editor_->get_style_context()->add_class("qx-console");
    editor_->set_name("sql-consoleview");
    editor_->set_editable(false);
    editor_->set_hexpand(true);
    editor_->set_vexpand(true);
    editor_->set_cursor_visible(false);
    editor_->set_show_right_margin(false);
    editor_->set_wrap_mode(Gtk::WRAP_WORD);
    editor_->set_smart_home_end(Gsv::SMART_HOME_END_AFTER);
    editor_->set_left_margin(5);
    editor_->set_right_margin(5);
    editor_->set_top_margin(5);
    editor_->set_bottom_margin(5);

    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll_.add(*editor_);
    scroll_.set_name("base_view");

    clear_button_ = Gtk::manage(new Gtk::Button());
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("zv-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->property_margin() = 2;
    clear_button_->set_image(*icon);
    clear_button_->set_relief(Gtk::RELIEF_NONE);
    clear_button_->set_focus_on_click(false);
    clear_button_->set_can_focus(false);
    clear_button_->get_style_context()->add_class("flat");
    clear_button_->get_style_context()->add_class("qx-square-button");
    clear_button_->set_tooltip_text("Clear the console");
    clear_button_->set_size_request(26, 26);
    clear_button_->set_valign(Gtk::ALIGN_CENTER);
    clear_button_->set_halign(Gtk::ALIGN_END);
    clear_button_->property_margin() = 8;
    clear_button_->set_margin_start(1);
    clear_button_->signal_clicked().connect([this] { clear(); });

    toolbar_.set_name("base_view");
    toolbar_.get_style_context()->add_class("qx-bar-top-line");
    toolbar_.attach(*clear_button_, 0, 0, 1, 1);

    frame_.set_shadow_type(Gtk::SHADOW_NONE);
    frame_.add(scroll_);
    scroll_.show_all();
    // Only the layout rule shows or hides the log and its placeholder.
    frame_.set_no_show_all(true);

    attach(placeholder_label_, 0, 0, 1, 1);
    attach(frame_, 0, 0, 1, 1);
    attach(toolbar_, 0, 1, 1, 1);

    update_layout();
    update_console_style();
    if (auto service = Services::SettingService::instance())
        service->signal_theme_changed().connect(sigc::mem_fun(*this, &ConsoleView::update_console_style));
}

ConsoleView::~ConsoleView()
{
    scroll_to_end_.disconnect();
    std::lock_guard<std::mutex> lock(pending_->mutex);
    pending_->view = nullptr;
}

std::string ConsoleView::timestamp_now()
{
    const auto now = Glib::DateTime::create_now_local();
    std::string text = now.format("%F %T.%f");
    if (text.size() >= 2)
        text.resize(text.size() - 2);
    return text;
}

std::string ConsoleView::format_entry(const std::string& timestamp, const std::string& query)
{
    const std::string text = query.size() > max_query_bytes ? std::string(too_big_text) : query;
    return "--" + timestamp + "\n" + std::string(Utils::trim_ascii(text)) + "\n\n\n";
}

void ConsoleView::log_query(const std::string& query)
{
    if (query.empty())
        return;
    const std::string entry = format_entry(timestamp_now(), query);
    const auto entry_chars = static_cast<long>(g_utf8_strlen(entry.c_str(), static_cast<gssize>(entry.size())));
    auto pending = pending_;
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->text += entry;
    pending->chars += entry_chars;
    if (pending->chars > max_chars) {
        pending->text.erase(0, byte_offset(pending->text, pending->chars - max_chars));
        pending->chars = max_chars;
    }
    if (!pending->queued) {
        pending->queued = true;
        auto* holder = new std::shared_ptr<Pending>(pending);
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer data) -> gboolean {
                auto held = *static_cast<std::shared_ptr<Pending>*>(data);
                ConsoleView* view = nullptr;
                {
                    std::lock_guard<std::mutex> guard(held->mutex);
                    view = held->view;
                    if (!view)
                        held->queued = false;
                }
                // The view is destroyed on this thread only, so it stays
                // valid while the flush runs.
                if (view)
                    view->flush();
                return G_SOURCE_REMOVE;
            },
            holder, [](gpointer data) { delete static_cast<std::shared_ptr<Pending>*>(data); });
    }
}

void ConsoleView::flush()
{
    std::string copy;
    long copy_chars = 0;
    {
        std::lock_guard<std::mutex> lock(pending_->mutex);
        pending_->queued = false;
        copy.swap(pending_->text);
        copy_chars = pending_->chars;
        pending_->chars = 0;
    }
    if (copy.empty())
        return;
    const long count = buffer_->get_char_count();
    if (count + copy_chars > max_chars) {
        const long drop = std::min(count + copy_chars - max_chars, count);
        buffer_->erase(buffer_->begin(), buffer_->get_iter_at_offset(static_cast<int>(drop)));
    }
    buffer_->insert(buffer_->end(), copy);
}

void ConsoleView::clear()
{
    buffer_->set_text("");
    update_layout();
}

void ConsoleView::clean()
{
    // Statements of the closed connection that are not shown yet go too.
    {
        std::lock_guard<std::mutex> lock(pending_->mutex);
        pending_->text.clear();
        pending_->chars = 0;
    }
    clear();
    update_layout();
}

std::string ConsoleView::get_text() const
{
    return buffer_->get_text();
}

void ConsoleView::update_layout()
{
    const bool empty = buffer_->size() == 0;
    placeholder_label_.set_visible(empty);
    frame_.set_visible(!empty);
}

void ConsoleView::update_console_style()
{
    if (auto scheme = console_scheme())
        buffer_->set_style_scheme(scheme);
}

void ConsoleView::scroll_to_end()
{
    if (scroll_to_end_.connected())
        return;
    scroll_to_end_ = Glib::signal_idle().connect([this] {
        if (can_scroll_to_end()) {
            auto adjustment = scroll_.get_vadjustment();
            const double upper = adjustment->get_upper();
            const double page = adjustment->get_page_size();
            if (upper > 0 && page > 0) {
                const double target = std::max(upper - page, 0.0);
                if (adjustment->get_value() != target)
                    adjustment->set_value(target);
            }
        }
        return false;
    });
}

bool ConsoleView::can_scroll_to_end()
{
    return dynamic_cast<Gtk::Window*>(scroll_.get_toplevel()) != nullptr && scroll_.get_mapped();
}

} // namespace Ostrel::Layouts
