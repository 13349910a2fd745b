// The retention controls of the history page: clearing old or all history
// of the connection, the keep period of all connections, and the one-time
// prompt for a large history. Every move to the trash is planned first and
// confirmed; sequence numbers drop answers overtaken by newer requests.
#include "layouts/history_tree_view.hpp"

#include "layouts/sidebar_host.hpp"
#include "models/connection_model.hpp"

#include <glib.h>

namespace Ostrel::Layouts {

namespace {

std::string format(const char* pattern, const std::string& a, const std::string& b = "")
{
    gchar* text = g_strdup_printf(pattern, a.c_str(), b.c_str());
    std::string result = text;
    g_free(text);
    return result;
}

int64_t months_ago(int months)
{
    GDateTime* now = g_date_time_new_now_utc();
    GDateTime* then = g_date_time_add_months(now, -months);
    const int64_t result = g_date_time_to_unix(then);
    g_date_time_unref(then);
    g_date_time_unref(now);
    return result;
}

} // namespace

void HistoryTreeView::add_clear_items(Gtk::Menu& menu)
{
    auto* older = Gtk::manage(new Gtk::MenuItem("Clear History Older Than"));
    auto* submenu = Gtk::manage(new Gtk::Menu());
    for (int months : OLDER_MONTHS) {
        const std::string label =
            months < 12 ? std::to_string(months) + " Months" : std::string(KEEP_LABELS[months / 12 - 1]);
        auto* item = Gtk::manage(new Gtk::MenuItem(label));
        item->signal_activate().connect([this, months]() { clear_older(months); });
        submenu->append(*item);
    }
    older->set_submenu(*submenu);
    menu.append(*older);
    auto* all = Gtk::manage(new Gtk::MenuItem("Clean all history"));
    all->signal_activate().connect([this]() { clear_all_history(); });
    menu.append(*all);
}

Gtk::MenuButton* HistoryTreeView::build_options_button()
{
    add_clear_items(options_menu_);
    options_menu_.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    for (auto* child : options_menu_.get_children()) {
        child->show_all();
        child->set_no_show_all(true);
        child->set_visible(get_search_bar().get_text().empty());
        get_search_bar().signal_changed().connect(
            [this, child]() { child->set_visible(get_search_bar().get_text().empty()); });
    }
    auto* keep = Gtk::manage(new Gtk::MenuItem("Keep History"));
    auto* keep_menu = Gtk::manage(new Gtk::Menu());
    Gtk::RadioMenuItem::Group group;
    for (size_t i = 0; i < KEEP_YEARS.size(); ++i) {
        auto* item = Gtk::manage(new Gtk::RadioMenuItem(group, KEEP_LABELS[i]));
        const int years = KEEP_YEARS[i];
        item->signal_toggled().connect([this, item, years]() {
            if (item->get_active() && !syncing_keep_)
                apply_keep(years);
        });
        keep_menu->append(*item);
        keep_items_.push_back(item);
    }
    keep->set_submenu(*keep_menu);
    options_menu_.append(*keep);
    sync_keep_items();
    keep->show_all();

    auto* button = Gtk::manage(new Gtk::MenuButton());
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name("zv-sliders-symbolic", Gtk::ICON_SIZE_BUTTON);
    button->add(*image);
    button->get_style_context()->add_class("qx-square-button");
    button->set_size_request(26, 26);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    button->set_tooltip_text("History options");
    if (auto accessible = button->get_accessible())
        accessible->set_name("History options");
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_popup(options_menu_);
    return button;
}

void HistoryTreeView::sync_keep_items()
{
    const int years = Services::HistoryRetention::shared()->get_years();
    syncing_keep_ = true;
    for (size_t i = 0; i < keep_items_.size(); ++i)
        if (KEEP_YEARS[i] == years)
            keep_items_[i]->set_active(true);
    syncing_keep_ = false;
}

void HistoryTreeView::clear_older(int months)
{
    auto conn = current_connection();
    if (!conn)
        return;
    const uint64_t seq = ++clear_seq_;
    const std::string id = conn->get_id().value_or("");
    auto life = std::weak_ptr<void>(life_);
    Services::HistoryRetention::shared()->plan_clear(
        id, months_ago(months), [this, life, seq, id](std::shared_ptr<Services::HistoryClearPlan> plan) {
            if (life.expired() || !usable() || is_searching() || seq != clear_seq_)
                return;
            auto current = current_connection();
            if (!current || current->get_id().value_or("") != id)
                return;
            if (!plan) {
                workspace_->show_blocking_error("This connection has no history.");
                return;
            }
            if (plan->count == 0) {
                show_info(format("No queries older than %s", plan->label));
                return;
            }
            confirm_plan(plan, [this, life, id, plan]() {
                Services::HistoryRetention::shared()->clear_before(id, plan->cutoff, [this, life](std::string message) {
                    if (!message.empty() && !life.expired() && !is_destroyed_)
                        workspace_->show_blocking_error(message);
                });
            });
        });
}

void HistoryTreeView::clear_all_history()
{
    auto conn = current_connection();
    if (!conn)
        return;
    const std::string id = conn->get_id().value_or("");
    confirm_trash(format("Clear all query history for \u201c%s\u201d?", conn->get_name().value_or("")),
                  "This connection's history moves to the Trash, where you can put it back.", [this, id]() {
                      const std::string message = Services::HistoryRetention::shared()->clear_all(id);
                      if (!message.empty())
                          workspace_->show_blocking_error(message);
                  });
}

void HistoryTreeView::apply_keep(int years)
{
    auto retention = Services::HistoryRetention::shared();
    const int current = retention->get_years();
    if (current == years)
        return;
    const uint64_t seq = ++keep_seq_;
    if (years == 0 || (current != 0 && current < years)) {
        save_keep(years, 0);
        return;
    }
    sync_keep_items();
    auto life = std::weak_ptr<void>(life_);
    retention->plan_clear(std::nullopt, Services::HistoryRetention::years_ago(years),
                          [this, life, seq, years](std::shared_ptr<Services::HistoryClearPlan> plan) {
                              if (!plan || life.expired() || !usable() || seq != keep_seq_ ||
                                  Services::HistoryRetention::shared()->get_years() == years)
                                  return;
                              if (plan->count == 0) {
                                  save_keep(years, plan->cutoff);
                                  return;
                              }
                              confirm_plan(plan, [this, life, years, plan]() {
                                  if (!life.expired())
                                      save_keep(years, plan->cutoff);
                              });
                          });
}

void HistoryTreeView::save_keep(int years, int64_t cutoff)
{
    const std::string message = Services::HistoryRetention::shared()->set_years_before(years, cutoff);
    if (!message.empty())
        workspace_->show_blocking_error(message);
}

Gtk::MessageDialog* HistoryTreeView::build_dialog(const std::string& title, const std::string& body, int width,
                                                  int wrap)
{
    auto* dialog = new Gtk::MessageDialog(title, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true);
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window && window->get_is_toplevel())
        dialog->set_transient_for(*window);
    dialog->property_destroy_with_parent() = true;
    if (!body.empty())
        dialog->set_secondary_text(body);
    dialog->set_default_size(width, -1);
    dialog->set_resizable(false);
    if (auto* area = dialog->get_message_area())
        for (auto* child : area->get_children())
            if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
                label->set_xalign(0);
                label->set_halign(Gtk::ALIGN_FILL);
                label->set_justify(Gtk::JUSTIFY_LEFT);
                label->set_line_wrap(true);
                label->set_max_width_chars(wrap);
            }
    last_dialog_ = dialog;
    dialog->signal_hide().connect([this, dialog]() {
        if (last_dialog_ == dialog)
            last_dialog_ = nullptr;
    });
    return dialog;
}

void HistoryTreeView::confirm_trash(const std::string& title, const std::string& body, std::function<void()> confirmed)
{
    auto* dialog = build_dialog(title, body, 360, 38);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Move to Trash", Gtk::RESPONSE_ACCEPT)->get_style_context()->add_class("destructive-action");
    dialog->set_default_response(Gtk::RESPONSE_CANCEL);
    dialog->signal_response().connect([this, dialog, confirmed](int response) {
        if (last_dialog_ == dialog)
            last_dialog_ = nullptr;
        delete dialog;
        if (response == Gtk::RESPONSE_ACCEPT && confirmed)
            confirmed();
    });
    dialog->show();
}

void HistoryTreeView::confirm_plan(const std::shared_ptr<Services::HistoryClearPlan>& plan,
                                   std::function<void()> confirmed)
{
    confirm_trash(format("Move %s older than %s to the Trash?",
                         Services::HistoryRetention::query_phrase(plan->count), plan->label),
                  "You can put them back from the Trash.", std::move(confirmed));
}

void HistoryTreeView::show_info(const std::string& text)
{
    auto* dialog = build_dialog(text, "", 320, 38);
    dialog->add_button("OK", Gtk::RESPONSE_OK)->get_style_context()->add_class("suggested-action");
    dialog->set_default_response(Gtk::RESPONSE_OK);
    dialog->signal_response().connect([this, dialog](int) {
        if (last_dialog_ == dialog)
            last_dialog_ = nullptr;
        delete dialog;
    });
    dialog->show();
}

void HistoryTreeView::check_large_prompt()
{
    auto conn = current_connection();
    if (!conn)
        return;
    const std::string id = conn->get_id().value_or("");
    auto life = std::weak_ptr<void>(life_);
    auto retention = Services::HistoryRetention::shared();
    retention->check_prompt(id, [this, life, id](std::shared_ptr<Services::HistoryPromptPlan> plan) {
        if (!plan || life.expired() || !usable() || !has_search_text(get_search_bar().get_text()))
            return;
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        auto current = current_connection();
        if (!window || !window->is_active() || !current || current->get_id().value_or("") != id ||
            !Services::HistoryRetention::shared()->begin_ask(id))
            return;
        show_retention_prompt(plan);
    });
}

std::string HistoryTreeView::prompt_body(const Services::HistoryPromptPlan& plan)
{
    gchar* size = g_format_size(plan.bytes);
    std::string body = format("This connection's history has %s (%s), which slows down searching it. ",
                              Services::HistoryRetention::query_phrase(plan.queries), size);
    g_free(size);
    return body +
           "Keeping 1 year of history is recommended.\n\nThis applies to all connections: older queries "
           "move to the Trash, and you can restore them.\n\nYou can change this later in the menu "
           "next to the History search field.";
}

std::string HistoryTreeView::prompt_estimate(const Services::HistoryPromptPlan& plan, int index)
{
    if (index < 0 || index >= static_cast<int>(plan.counts.size()))
        return {};
    const int count = plan.counts[static_cast<size_t>(index)];
    if (count == 0)
        return "No queries will move to the Trash.";
    return format("%s will move to the Trash.", Services::HistoryRetention::query_phrase(count));
}

void HistoryTreeView::show_retention_prompt(const std::shared_ptr<Services::HistoryPromptPlan>& plan)
{
    std::unique_ptr<Gtk::MessageDialog> dialog(build_dialog("Your query history is large", prompt_body(*plan), 420, 46));
    auto* choice = Gtk::manage(new Gtk::ComboBoxText());
    for (size_t i = 0; i < KEEP_LABELS.size(); ++i)
        choice->append(std::string("Keep ") + KEEP_LABELS[i] + (i == 0 ? " - recommended" : ""));
    auto* estimate = Gtk::manage(new Gtk::Label());
    estimate->set_line_wrap(true);
    estimate->set_max_width_chars(1);
    estimate->set_xalign(0);
    estimate->get_style_context()->add_class("dim-label");
    choice->signal_changed().connect(
        [choice, estimate, plan]() { estimate->set_text(prompt_estimate(*plan, choice->get_active_row_number())); });
    choice->set_active(0);
    if (auto* area = dialog->get_message_area()) {
        area->pack_start(*choice, false, false);
        area->pack_start(*estimate, false, false);
    }
    choice->show();
    estimate->show();
    dialog->add_button("Not Now", Gtk::RESPONSE_CANCEL);
    dialog->add_button("OK", Gtk::RESPONSE_OK)->get_style_context()->add_class("suggested-action");
    dialog->set_default_response(Gtk::RESPONSE_OK);
    Services::HistoryRetention::shared()->mark_asked();
    const int response = dialog->run();
    const int index = choice->get_active_row_number();
    last_dialog_ = nullptr;
    dialog.reset();
    if (response == Gtk::RESPONSE_OK && index >= 0 && index < static_cast<int>(KEEP_YEARS.size()))
        save_keep(KEEP_YEARS[static_cast<size_t>(index)], plan->cutoffs[static_cast<size_t>(index)]);
}

} // namespace Ostrel::Layouts
