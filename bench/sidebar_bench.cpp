// The sidebar's source list with 100,000 items in 1,000 expandable groups:
// from filling it to its first frame drawn under Xvfb, with the groups
// collapsed and expanded.
//
// Ours: the items are built, handed to a SourceList in a window, and the
// window is shown until the list's tree has drawn.
// Peer: a plain Gtk::TreeView over a Gtk::TreeStore holding the same rows
// (icon name and text), filled as fast as the store allows and shown the
// same way.
//
// After the expanded case the list is scrolled a page at a time; the line
// "scroll_page_ms: mean X, max Y" gives the work of each frame (from the
// frame clock's before-paint to its after-paint). Needs a display
// (scripts/bench starts one).
#include "bench_main.hpp"

#include "library/granite/source_list.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int group_count = 1000;
constexpr int items_per_group = 100;
constexpr int scroll_frames = 60;

using Clock = std::chrono::steady_clock;

bool display_ready()
{
    static const bool ready = [] {
        if (!gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        return true;
    }();
    return ready;
}

std::string group_name(int g)
{
    return "schema_" + std::to_string(g);
}

std::string item_name(int g, int i)
{
    return "table_" + std::to_string(g) + "_" + std::to_string(i);
}

void iterate_until(const std::function<bool()>& done)
{
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < limit) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

void drain()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::vector<double>& scroll_frame_ms()
{
    static std::vector<double> values;
    return values;
}

// Sets `drawn` once the widget has drawn.
sigc::connection on_drawn(Gtk::Widget& widget, bool& drawn)
{
    return widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
}

struct Frame {
    Clock::time_point start;
    double ms = -1;
};

void frame_started(GdkFrameClock*, gpointer data)
{
    static_cast<Frame*>(data)->start = Clock::now();
}

void frame_ended(GdkFrameClock*, gpointer data)
{
    auto* frame = static_cast<Frame*>(data);
    frame->ms = std::chrono::duration<double, std::milli>(Clock::now() - frame->start).count();
}

// Scrolls the view a page at a time and records each frame's work.
void measure_scrolling(Gtk::Window& window, Gtk::TreeView& view, Gtk::ScrolledWindow& scrolled)
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    if (!clock) {
        return;
    }
    Frame frame;
    const gulong before = g_signal_connect(clock, "before-paint", G_CALLBACK(&frame_started), &frame);
    const gulong after = g_signal_connect(clock, "after-paint", G_CALLBACK(&frame_ended), &frame);
    auto adjustment = scrolled.get_vadjustment();
    for (int i = 0; i < scroll_frames; ++i) {
        bool drawn = false;
        auto connection = on_drawn(view, drawn);
        frame.ms = -1;
        adjustment->set_value(std::min(adjustment->get_value() + adjustment->get_page_size(),
                                       adjustment->get_upper() - adjustment->get_page_size()));
        iterate_until([&] { return drawn && frame.ms >= 0; });
        connection.disconnect();
        if (frame.ms >= 0) {
            scroll_frame_ms().push_back(frame.ms);
        }
    }
    g_signal_handler_disconnect(clock, before);
    g_signal_handler_disconnect(clock, after);
}

// Shows `content` in a new window and returns once `view` has drawn.
void show_until_drawn(Gtk::Window& window, Gtk::Widget& content, Gtk::Widget& view)
{
    bool drawn = false;
    auto connection = on_drawn(view, drawn);
    window.set_default_size(280, 800);
    window.add(content);
    window.show_all();
    iterate_until([&] { return drawn; });
    connection.disconnect();
}

void ours(benchmark::State& state, bool expanded)
{
    if (!display_ready()) {
        state.SkipWithError("no display: run through scripts/bench");
        return;
    }
    const auto icon = Gio::ThemedIcon::create("folder-symbolic");
    for (auto _ : state) {
        const auto start = Clock::now();
        auto root = Ostrel::SourceListExpandableItem::create("root");
        for (int g = 0; g < group_count; ++g) {
            auto group = std::make_shared<Ostrel::SourceListExpandableItem>(group_name(g));
            group->set_use_secondary_expander(false);
            group->set_icon(icon);
            group->set_expanded(expanded);
            for (int i = 0; i < items_per_group; ++i) {
                auto item = std::make_shared<Ostrel::SourceListItem>(item_name(g, i));
                item->set_icon(icon);
                group->add(item);
            }
            root->add(group);
        }
        auto window = std::make_unique<Gtk::Window>();
        auto list = std::make_unique<Ostrel::SourceList>(root);
        show_until_drawn(*window, *list, list->tree());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (expanded && scroll_frame_ms().empty()) {
            measure_scrolling(*window, list->tree(), *list);
        }
        window->remove();
        list.reset();
        window.reset();
        for (const auto& group : root->get_children()) {
            group->as_expandable()->clear();
        }
        root->clear();
        drain();
    }
}

void peer(benchmark::State& state, bool expanded)
{
    if (!display_ready()) {
        state.SkipWithError("no display: run through scripts/bench");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        Gtk::TreeModelColumnRecord columns;
        Gtk::TreeModelColumn<Glib::ustring> icon_column;
        Gtk::TreeModelColumn<Glib::ustring> name_column;
        columns.add(icon_column);
        columns.add(name_column);
        auto store = Gtk::TreeStore::create(columns);
        // The fastest fill the store allows: one call a row, each row put
        // first among its siblings, from the last to the first (appending
        // makes every insertion walk its siblings).
        GtkTreeStore* c_store = store->gobj();
        for (int g = group_count - 1; g >= 0; --g) {
            GtkTreeIter group;
            gtk_tree_store_insert_with_values(c_store, &group, nullptr, 0, 0, "folder-symbolic", 1,
                                              group_name(g).c_str(), -1);
            for (int i = items_per_group - 1; i >= 0; --i) {
                GtkTreeIter row;
                gtk_tree_store_insert_with_values(c_store, &row, &group, 0, 0, "folder-symbolic", 1,
                                                  item_name(g, i).c_str(), -1);
            }
        }
        auto window = std::make_unique<Gtk::Window>();
        auto scrolled = std::make_unique<Gtk::ScrolledWindow>();
        auto view = std::make_unique<Gtk::TreeView>(store);
        view->set_headers_visible(false);
        auto* column = Gtk::manage(new Gtk::TreeViewColumn());
        auto* icon_cell = Gtk::manage(new Gtk::CellRendererPixbuf());
        auto* text_cell = Gtk::manage(new Gtk::CellRendererText());
        column->pack_start(*icon_cell, false);
        column->pack_start(*text_cell, true);
        column->add_attribute(icon_cell->property_icon_name(), icon_column);
        column->add_attribute(text_cell->property_text(), name_column);
        view->append_column(*column);
        if (expanded) {
            view->expand_all();
        }
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->add(*view);
        show_until_drawn(*window, *scrolled, *view);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        window->remove();
        scrolled.reset();
        view.reset();
        window.reset();
        drain();
    }
}

void ours_collapsed(benchmark::State& state)
{
    ours(state, false);
}
void ours_expanded(benchmark::State& state)
{
    ours(state, true);
}
void peer_collapsed(benchmark::State& state)
{
    peer(state, false);
}
void peer_expanded(benchmark::State& state)
{
    peer(state, true);
}

const bool scroll_registered = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes&, const OstrelBench::CaseTimes&) -> std::optional<std::string> {
        const auto& values = scroll_frame_ms();
        if (values.empty()) {
            return std::nullopt;
        }
        const double mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
        const double max = *std::max_element(values.begin(), values.end());
        char line[96];
        std::snprintf(line, sizeof line, "scroll_page_ms: mean %.2f, max %.2f (%zu frames)", mean, max,
                      values.size());
        return std::string(line);
    });

} // namespace

BENCHMARK(ours_collapsed)->Name("ours/first_frame_100k_collapsed")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(peer_collapsed)->Name("peer/first_frame_100k_collapsed")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(ours_expanded)->Name("ours/first_frame_100k_expanded")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(peer_expanded)->Name("peer/first_frame_100k_expanded")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
