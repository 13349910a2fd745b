#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Layouts {

// The label of one tab of the main tab area: the title (in italics while the
// tab is a preview tab) and a close button. A right press opens the tab
// context menu of the tab area, a double click keeps the tab, a middle click
// closes it. The notebook owns the header and its page.
class MainTabHeader : public Gtk::EventBox {
public:
    // Titles longer than this get a tooltip and are ellipsized.
    static constexpr int max_title_chars = 20;

    // `tab` is the notebook page this header labels (a MainTabItem).
    MainTabHeader(Gtk::Widget& tab, Gtk::Notebook& notebook, const std::string& title);
    ~MainTabHeader() override { life_.reset(); }

    // Sets the plain title: width in characters up to max_title_chars, and a
    // tooltip with the full title when it is longer. The markup is not
    // reapplied (set_tab_header_markup does that).
    void update_title(const std::string& title);
    std::string get_title() const;
    // The title escaped for markup, in italics while the tab is not strong.
    void set_tab_header_markup();

    // Closes the tab; a query tab with unsaved changes asks first.
    void close();
    // Closes the tab without asking. The header is gone afterwards.
    void close_now();

    Gtk::Widget* get_tab() const { return tab_; }
    Gtk::Notebook* get_notebook() const { return notebook_; }
    Gtk::Button& get_close_button() { return close_button_; }
    Gtk::Label& get_label() { return label_; }

protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;

private:
    Gtk::Widget* tab_;
    Gtk::Notebook* notebook_;
    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button close_button_;
    Gtk::Image close_image_;
    Gtk::Label label_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel::Layouts
