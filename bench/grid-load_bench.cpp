// Showing a million rows: from a result of 1,000,000 rows × 10 text columns
// to the first frame of the grid on the display, then scrolling by pages.
//
// Ours: the data grid (Partials::DataView) loads a result whose rows were
// built with SQLRowBuilder, as a driver builds them (building the result is
// the driver's work and is not timed).
// Peer: a plain Gtk::TreeView in fixed-height mode over a Gtk::ListStore
// holding the same strings (filling the store is timed: it is the peer's way
// of showing them).
//
// Printed besides the times: the heap each side holds for its view of the
// rows ("memory:", ours including the result), and the time of each
// page-down frame ("scroll:"), each measured from the scroll to the end of
// the next draw of the view. Needs a display (scripts/bench starts Xvfb).
#include "bench_main.hpp"

#include "drivers/sql_row_builder.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "partials/data_view.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ROWS = 1000000;
constexpr int COLUMNS = 10;
constexpr int SCROLL_PAGES = 30;

using Clock = std::chrono::steady_clock;

std::string cell_text(int row, int column)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "r%07d-c%d-value", row, column);
    return buffer;
}

void init_gtk()
{
    static bool ready = [] {
        if (!gtk_init_check(nullptr, nullptr)) {
            std::fprintf(stderr, "grid-load: no display\n");
            std::abort();
        }
        Gtk::Main::init_gtkmm_internals();
        return true;
    }();
    (void)ready;
}

size_t heap_in_use()
{
    malloc_trim(0);
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class Host : public Ostrel::Partials::DataViewHost {
public:
    Gtk::Window* window = nullptr;
    Gtk::Window* get_window() override { return window; }
    void show_error(const std::string&) override {}
    void show_info(const std::string&) override {}
};

std::shared_ptr<Ostrel::SQLResult> build_result()
{
    auto columns = std::make_shared<Ostrel::SQLColumnList>();
    for (int c = 0; c < COLUMNS; ++c) {
        columns->push_back(Ostrel::SQLColumn::create("column_" + std::to_string(c), c, 0, 0, "text",
                                                     "column_" + std::to_string(c), "t"));
    }
    auto result = Ostrel::SQLResult::create();
    result->columns = columns;
    result->rows.emplace();
    result->rows->reserve(ROWS);
    Ostrel::SQLRowBuilder builder(columns);
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            builder.add_text(cell_text(r, c));
        }
        result->rows->push_back(builder.finish_row());
    }
    return result;
}

struct Figures {
    double heap_mb = 0;
    // Of heap_mb, what the result holds (ours only).
    double result_mb = 0;
    // Time each page-down frame spent drawing the view.
    std::vector<double> scroll_ms;
    // From the scroll to the end of that draw (includes waiting for the
    // display's next frame).
    std::vector<double> latency_ms;
};
Figures ours_figures;
Figures peer_figures;

void wait_for_draw(bool& drawn)
{
    while (!drawn) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

void scroll_pages(Gtk::TreeView& view, bool& drawn, Figures& figures)
{
    auto adjustment = view.get_vadjustment();
    figures.scroll_ms.clear();
    figures.latency_ms.clear();
    Clock::time_point draw_start;
    auto before = view.signal_draw().connect(
        [&draw_start](const Cairo::RefPtr<Cairo::Context>&) {
            draw_start = Clock::now();
            return false;
        },
        false);
    for (int page = 0; page < SCROLL_PAGES; ++page) {
        const auto start = Clock::now();
        drawn = false;
        adjustment->set_value(std::min(adjustment->get_value() + adjustment->get_page_size(),
                                       adjustment->get_upper() - adjustment->get_page_size()));
        wait_for_draw(drawn);
        const auto end = Clock::now();
        gdk_display_sync(gdk_display_get_default());
        figures.scroll_ms.push_back(std::chrono::duration<double, std::milli>(end - draw_start).count());
        figures.latency_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    before.disconnect();
}

// Puts `view` in the window, shows it and returns once the display has its
// first frame.
void show_first_frame(Gtk::Window& window, Gtk::ScrolledWindow& scroller, Gtk::TreeView& view, bool& drawn)
{
    view.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    scroller.add(view);
    window.show_all();
    wait_for_draw(drawn);
    gdk_display_sync(gdk_display_get_default());
}

// Untimed: the heap held since `heap_before`, then the page-down frames.
void measure_shown_view(benchmark::State& state, Gtk::TreeView& view, bool& drawn, size_t heap_before,
                        Figures& figures)
{
    state.PauseTiming();
    figures.heap_mb = static_cast<double>(heap_in_use() - heap_before) / 1e6;
    scroll_pages(view, drawn, figures);
}

// Lets the main loop finish what closing the window left, then times again.
void finish_iteration(benchmark::State& state)
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    state.ResumeTiming();
}

void ours_first_frame(benchmark::State& state)
{
    init_gtk();
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = heap_in_use();
        auto result = build_result();
        ours_figures.result_mb = static_cast<double>(heap_in_use() - before) / 1e6;
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 800);
        Host host;
        host.window = window.get();
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        window->add(*scroller);
        bool drawn = false;
        state.ResumeTiming();

        const auto start = Clock::now();
        auto* grid = Ostrel::Partials::DataView::create(&host);
        grid->show_row_number = true;
        grid->type = Ostrel::SQL_ROW_TYPE_DATA;
        grid->options.allow_editing = false;
        grid->result = result;
        grid->load_data();
        show_first_frame(*window, *scroller, *grid, drawn);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());

        measure_shown_view(state, *grid, drawn, before, ours_figures);
        window.reset();
        result.reset();
        finish_iteration(state);
    }
}

void peer_first_frame(benchmark::State& state)
{
    init_gtk();
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = heap_in_use();
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 800);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        window->add(*scroller);
        bool drawn = false;
        Gtk::TreeModelColumnRecord record;
        std::vector<Gtk::TreeModelColumn<Glib::ustring>> columns(COLUMNS);
        for (auto& column : columns) {
            record.add(column);
        }
        state.ResumeTiming();

        const auto start = Clock::now();
        auto store = Gtk::ListStore::create(record);
        for (int r = 0; r < ROWS; ++r) {
            auto row = *store->append();
            for (int c = 0; c < COLUMNS; ++c) {
                row.set_value(c, Glib::ustring(cell_text(r, c)));
            }
        }
        auto* view = Gtk::make_managed<Gtk::TreeView>();
        for (int c = 0; c < COLUMNS; ++c) {
            auto* column = Gtk::make_managed<Gtk::TreeViewColumn>("column_" + std::to_string(c));
            auto* renderer = Gtk::make_managed<Gtk::CellRendererText>();
            column->pack_start(*renderer, true);
            column->add_attribute(renderer->property_text(), columns[static_cast<size_t>(c)]);
            column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
            column->set_fixed_width(130);
            view->append_column(*column);
        }
        view->set_fixed_height_mode(true);
        view->set_model(store);
        show_first_frame(*window, *scroller, *view, drawn);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());

        measure_shown_view(state, *view, drawn, before, peer_figures);
        window.reset();
        store.reset();
        finish_iteration(state);
    }
}

std::string scroll_line(const char* side, std::vector<double> frames)
{
    if (frames.empty()) {
        return {};
    }
    std::sort(frames.begin(), frames.end());
    char line[200];
    std::snprintf(line, sizeof line, "%s %zu page-down frames: median %.2f ms, max %.2f ms", side, frames.size(),
                  frames[frames.size() / 2], frames.back());
    return line;
}

const bool memory_registered = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes& ours, const OstrelBench::CaseTimes& peer) -> std::optional<std::string> {
        if (ours.empty() || peer.empty() || peer_figures.heap_mb <= 0) {
            return std::nullopt;
        }
        char line[200];
        const double grid_mb = ours_figures.heap_mb - ours_figures.result_mb;
        std::snprintf(line, sizeof line,
                      "memory: ours %.1f MB (result %.1f MB + grid %.1f MB), peer %.1f MB; all %.2fx, grid alone "
                      "%.2fx",
                      ours_figures.heap_mb, ours_figures.result_mb, grid_mb, peer_figures.heap_mb,
                      ours_figures.heap_mb / peer_figures.heap_mb, grid_mb / peer_figures.heap_mb);
        return std::string(line);
    });

const bool scroll_registered = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes&, const OstrelBench::CaseTimes&) -> std::optional<std::string> {
        if (ours_figures.scroll_ms.empty()) {
            return std::nullopt;
        }
        std::string line = "scroll draw: " + scroll_line("ours", ours_figures.scroll_ms);
        if (!peer_figures.scroll_ms.empty()) {
            line += "; " + scroll_line("peer", peer_figures.scroll_ms);
        }
        line += "\nscroll latency (to the next frame): " + scroll_line("ours", ours_figures.latency_ms);
        if (!peer_figures.latency_ms.empty()) {
            line += "; " + scroll_line("peer", peer_figures.latency_ms);
        }
        return line;
    });

} // namespace

BENCHMARK(ours_first_frame)->Name("ours/first_frame_1m_rows_10_columns")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(peer_first_frame)->Name("peer/first_frame_1m_rows_10_columns")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
