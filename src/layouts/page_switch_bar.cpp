#include "layouts/page_switch_bar.hpp"

namespace Ostrel::Layouts {

PageSwitchBar::PageSwitchBar() : Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL)
{
    set_layout(Gtk::BUTTONBOX_EXPAND);
    set_halign(Gtk::ALIGN_START);
    property_margin() = 6;
}

void PageSwitchBar::setup(const std::vector<std::string>& labels, const std::vector<std::function<void()>>& actions,
                          int active)
{
    for (auto& click : clicks_)
        click.disconnect();
    for (Gtk::ToggleButton* button : buttons_)
        remove(*button);
    buttons_.clear();
    clicks_.clear();
    active_ = active;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* button = Gtk::manage(new Gtk::ToggleButton(labels[i]));
        button->set_focus_on_click(false);
        button->set_active(static_cast<int>(i) == active);
        add(*button);
        buttons_.push_back(button);
        const auto action = i < actions.size() ? actions[i] : std::function<void()>();
        clicks_.push_back(button->signal_clicked().connect([this, button, action, i] {
            // The button stays as the page shows it; the action switches pages.
            for (auto& click : clicks_)
                click.block();
            button->set_active(static_cast<int>(i) == active_);
            for (auto& click : clicks_)
                click.unblock();
            if (action)
                action();
        }));
    }
    show_all();
}

void PageSwitchBar::set_button_sensitive(int index, bool sensitive)
{
    if (index >= 0 && index < static_cast<int>(buttons_.size()))
        buttons_[static_cast<std::size_t>(index)]->set_sensitive(sensitive);
}

} // namespace Ostrel::Layouts
