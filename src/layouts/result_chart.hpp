#pragma once

#include "drivers/sql_result.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Layouts {

class Workspace;

// The chart page of a result: which kind of chart is drawn of which result
// columns. Until the chart drawing arrives it describes the chart it would
// draw.
class ResultChart : public Gtk::Box {
public:
    enum Kind { LINE, BAR, PIE };

    explicit ResultChart(Workspace& workspace);

    void load_data(const std::shared_ptr<SQLResult>& result);
    // "line" or "bar" (anything else does nothing); `y` is the y columns
    // joined by a space.
    void set_xy_chart_info(const std::string& style, const std::string& x, const std::string& y);
    void set_pie_chart_info(const std::string& value, const std::string& label);

    Kind get_kind() const { return kind_; }
    const std::string& get_x() const { return x_; }
    const std::vector<std::string>& get_y() const { return y_; }
    const std::string& get_value() const { return value_; }
    const std::string& get_label() const { return label_; }
    std::string get_description() const { return description_.get_text(); }

private:
    void redraw();

    Kind kind_ = LINE;
    std::string x_;
    std::vector<std::string> y_;
    std::string value_;
    std::string label_;
    std::shared_ptr<SQLResult> result_;
    Gtk::Label description_;
};

} // namespace Ostrel::Layouts
