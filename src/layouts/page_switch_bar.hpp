#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace Ostrel::Layouts {

// The linked buttons at the top of a table or view tab's pages that switch
// between the tab's pages ("Data", "Structure", ...); the page that shows
// the bar marks its own button.
class PageSwitchBar : public Gtk::ButtonBox {
public:
    PageSwitchBar();

    // One button per label; a click runs the matching action.
    void setup(const std::vector<std::string>& labels, const std::vector<std::function<void()>>& actions,
               int active);
    void set_button_sensitive(int index, bool sensitive);
    int get_active() const { return active_; }

private:
    std::vector<Gtk::ToggleButton*> buttons_;
    std::vector<sigc::connection> clicks_;
    int active_ = 0;
};

} // namespace Ostrel::Layouts
