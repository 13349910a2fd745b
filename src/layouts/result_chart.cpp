#include "layouts/result_chart.hpp"

#include "utils.hpp"

#include <sstream>

namespace Ostrel::Layouts {

ResultChart::ResultChart(Workspace&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL)
{
    description_.set_line_wrap(true);
    description_.set_valign(Gtk::ALIGN_CENTER);
    description_.set_vexpand(true);
    description_.get_style_context()->add_class("dim-label");
    pack_start(description_, true, true);
    redraw();
}

void ResultChart::load_data(const std::shared_ptr<SQLResult>& result)
{
    result_ = result;
    redraw();
}

void ResultChart::set_xy_chart_info(const std::string& style, const std::string& x, const std::string& y)
{
    if (style == "line")
        kind_ = LINE;
    else if (style == "bar")
        kind_ = BAR;
    else
        return;
    x_ = x;
    y_.clear();
    std::istringstream words(y);
    for (std::string word; words >> word;)
        y_.push_back(word);
    redraw();
}

void ResultChart::set_pie_chart_info(const std::string& value, const std::string& label)
{
    kind_ = PIE;
    value_ = value;
    label_ = label;
    redraw();
}

void ResultChart::redraw()
{
    std::string text;
    switch (kind_) {
    case PIE:
        text = "Pie chart of " + (value_.empty() ? std::string("(no column)") : value_) + " by " +
               (label_.empty() ? std::string("(no column)") : label_);
        break;
    case BAR:
    case LINE:
        text = std::string(kind_ == BAR ? "Bar" : "Line") + " chart of " +
               (y_.empty() ? std::string("(no column)") : Utils::join(y_, ", ")) + " over " +
               (x_.empty() ? std::string("(no column)") : x_);
        break;
    }
    description_.set_text(text);
}

} // namespace Ostrel::Layouts
