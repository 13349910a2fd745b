#include "layouts/sidebar_support.hpp"

#include "layouts/sidebar_host.hpp"
#include "services/setting_service.hpp"
#include "ui_utils.hpp"

#include <memory>

namespace Ostrel::Layouts {

namespace {

const char* const SEGMENT_LABELS[3] = {"Items", "Queries", "History"};

std::string casefold(const std::string& text)
{
    gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = folded ? folded : "";
    g_free(folded);
    return result;
}

// The expression last built, kept for the next name of the same search.
struct CachedQuery {
    std::string keyword;
    SidebarSupport::SearchOptions options;
    Glib::RefPtr<Glib::Regex> regex;
};

} // namespace

Gtk::ButtonBox* SidebarSupport::segment_buttons(SidebarTabs* tabs, int active)
{
    auto* box = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    box->get_style_context()->add_class("sidebar-segment");
    UIUtils::sidebar_segment(*box);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_layout(Gtk::BUTTONBOX_EXPAND);
    box->set_margin_start(8);
    box->set_margin_end(8);
    auto syncing = std::make_shared<bool>(false);
    for (int index = 0; index < 3; ++index) {
        auto* button = Gtk::manage(new Gtk::ToggleButton(SEGMENT_LABELS[index]));
        button->set_size_request(50, -1);
        button->set_focus_on_click(false);
        button->set_active(index == active);
        button->signal_clicked().connect([button, tabs, index, active, syncing]() {
            if (*syncing)
                return;
            *syncing = true;
            button->set_active(index == active);
            *syncing = false;
            if (index != active && tabs)
                tabs->show_tab_index(index);
        });
        box->add(*button);
    }
    return box;
}

Gtk::Button* SidebarSupport::square_button(const std::string& icon_name, const std::string& tooltip)
{
    auto* button = Gtk::manage(new Gtk::Button());
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(icon_name, Gtk::ICON_SIZE_BUTTON);
    image->property_margin() = 2;
    button->add(*image);
    image->show();
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_can_focus(false);
    button->set_focus_on_click(false);
    button->set_tooltip_text(tooltip);
    button->get_style_context()->add_class("qx-square-button");
    button->set_size_request(26, 26);
    return button;
}

void SidebarSupport::style_list_tree(Gtk::TreeView& tree, double radius)
{
    tree.get_style_context()->add_class("qx-item-list");
    UIUtils::inset_tree_selection(tree, radius, UIUtils::SELECTION_INSET);
}

SidebarSupport::SearchOptions SidebarSupport::saved_search_options()
{
    SearchOptions options;
    auto service = Services::SettingService::instance();
    if (service && service->settings) {
        options.match_case = service->settings->get_query_search_match_case();
        options.match_whole_word = service->settings->get_query_search_match_whole_word();
        options.use_regular_expression = service->settings->get_query_search_use_regular_expression();
    }
    return options;
}

bool SidebarSupport::filter_name(const std::string& name, const std::string& keyword)
{
    const SearchOptions options = saved_search_options();
    if (!options.any())
        return casefold(name).find(casefold(keyword)) != std::string::npos;

    static CachedQuery cache;
    if (!cache.regex || cache.keyword != keyword || cache.options.match_case != options.match_case ||
        cache.options.match_whole_word != options.match_whole_word ||
        cache.options.use_regular_expression != options.use_regular_expression) {
        cache = CachedQuery{keyword, options, Services::search_regex(keyword, options)};
    }
    return cache.regex->match(name);
}

SidebarSearchField::SidebarSearchField(const std::string& placeholder)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0)
{
    entry_.set_placeholder_text(placeholder);
    entry_.set_hexpand(true);
    entry_.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    entry_.set_icon_tooltip_text("Search options", Gtk::ENTRY_ICON_SECONDARY);
    entry_.signal_icon_press().connect([this](Gtk::EntryIconPosition, const GdkEventButton* event) {
        show_options(const_cast<GdkEventButton*>(event));
    });
    pack_start(entry_, true, true);
}

void SidebarSearchField::show_options(GdkEventButton* event)
{
    auto service = Services::SettingService::instance();
    if (!service || !service->settings)
        return;
    menu_ = std::make_unique<Gtk::Menu>();
    const auto options = SidebarSupport::saved_search_options();
    struct Choice {
        const char* label;
        bool on;
        void (Models::SettingModel::*set)(bool);
    };
    const Choice choices[] = {
        {"Match Case", options.match_case, &Models::SettingModel::set_query_search_match_case},
        {"Match Whole Word", options.match_whole_word, &Models::SettingModel::set_query_search_match_whole_word},
        {"Use Regular Expression", options.use_regular_expression,
         &Models::SettingModel::set_query_search_use_regular_expression},
    };
    for (const auto& choice : choices) {
        auto* item = Gtk::manage(new Gtk::CheckMenuItem(choice.label));
        item->set_active(choice.on);
        auto set = choice.set;
        item->signal_toggled().connect([this, item, set]() {
            auto current = Services::SettingService::instance();
            if (!current || !current->settings)
                return;
            ((*current->settings).*set)(item->get_active());
            current->save_settings();
            signal_options_changed_.emit();
        });
        menu_->append(*item);
    }
    menu_->show_all();
    menu_->attach_to_widget(*this);
    menu_->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
}

} // namespace Ostrel::Layouts
