#pragma once

namespace Ostrel::Layouts {

// What the main tab area knows of every page it holds: whether the tab is
// kept ("strong") or only a preview that the next opened item replaces.
//
// Pages are widgets that also derive from this class; the tab area finds it
// with dynamic_cast. A widget without it counts as a strong tab.
class MainTabItem {
public:
    virtual ~MainTabItem() = default;

    virtual bool get_is_strong() const { return is_strong_; }
    virtual void set_is_strong(bool is_strong) { is_strong_ = is_strong; }

protected:
    explicit MainTabItem(bool is_strong = false) : is_strong_(is_strong) {}

private:
    bool is_strong_ = false;
};

} // namespace Ostrel::Layouts
