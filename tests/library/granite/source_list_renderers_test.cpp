// The source list's cell renderers: icons fitted by their ink (from the
// icon theme or the program's own resources), spacers, row struts, badges
// and expanders.
#include "source_list_fixture.hpp"

#include "globals.hpp"

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <cmath>
#include <fstream>

namespace {

using namespace Ostrel;
using namespace Ostrel::Test;

// A 16 x 16 icon inked (opaque black) over the box [x0, x1] x [y0, y1],
// transparent elsewhere; an empty box makes a fully transparent icon.
void write_icon(const std::string& path, int x0, int y0, int x1, int y1)
{
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 16, 16);
    pixbuf->fill(0x00000000);
    guint8* pixels = pixbuf->get_pixels();
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            guint8* p = pixels + y * pixbuf->get_rowstride() + x * 4;
            p[3] = 255;
        }
    }
    pixbuf->save(path, "png");
}

// A folder of unthemed test icons on the default icon theme's search path,
// and a resource bundle with one own-colour SVG under the program's prefix.
struct TestIcons {
    TestIcons()
    {
        gchar* made = g_dir_make_tmp("ostrel-source-list-icons-XXXXXX", nullptr);
        folder = made;
        g_free(made);
        write_icon(folder + "/ostrel-test-square.png", 0, 0, 15, 15);
        write_icon(folder + "/ostrel-test-wide.png", 0, 4, 15, 11);
        write_icon(folder + "/ostrel-test-empty.png", 1, 1, 0, 0);
        write_icon(folder + "/ostrel-test-low.png", 4, 10, 11, 15);
        write_icon(folder + "/ostrel-test-swap.png", 0, 0, 15, 15);
        gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), folder.c_str());

        // Own colours: an SVG half inked in red, compiled into a bundle.
        g_mkdir_with_parents((folder + "/icons").c_str(), 0700);
        std::ofstream(folder + "/icons/ostrel-test-own.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
               "<rect x='0' y='0' width='16' height='8' fill='#ff0000'/></svg>";
        std::ofstream(folder + "/bundle.xml") << "<gresources><gresource prefix='" << resource_base_path
                                               << "'><file>icons/ostrel-test-own.svg</file></gresource></gresources>";
        const std::string command = "glib-compile-resources --sourcedir=" + folder + " --target=" + folder +
                                    "/bundle.gresource " + folder + "/bundle.xml";
        gint status = 1;
        g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr);
        if (status == 0) {
            resource = g_resource_load((folder + "/bundle.gresource").c_str(), nullptr);
            if (resource) {
                g_resources_register(resource);
            }
        }
    }
    static TestIcons& get()
    {
        static TestIcons icons;
        return icons;
    }
    std::string folder;
    GResource* resource = nullptr;
};

Glib::RefPtr<Gio::Icon> icon(const char* name)
{
    return Gio::ThemedIcon::create(name);
}

struct SourceListRenderers : ::testing::Test {
    void SetUp() override
    {
        if (!init_gtk_for_source_list()) {
            GTEST_FAIL() << "no display";
        }
        TestIcons::get();
        window = std::make_unique<Gtk::Window>();
        view_widget = std::make_unique<Gtk::TreeView>();
        window->add(*view_widget);
        window->show_all();
        run_until([this] { return view_widget->get_realized(); });
    }
    void TearDown() override
    {
        view_widget.reset();
        window.reset();
    }
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::TreeView> view_widget;
    Gtk::TreeView& view_ref() { return *view_widget; }
};

TEST_F(SourceListRenderers, InkBoundsCountPixelsOfHalfAlphaOrMore)
{
    int l = 0, t = 0, r = 0, b = 0;
    auto opaque = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 5, 3);
    EXPECT_TRUE(SourceListCellRendererIcon::get_ink_bounds(opaque, l, t, r, b));
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({0, 0, 4, 2}));

    auto faint = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 6, 6);
    faint->fill(0x0000007f); // alpha 127 is no ink
    EXPECT_FALSE(SourceListCellRendererIcon::get_ink_bounds(faint, l, t, r, b));
    faint->get_pixels()[2 * faint->get_rowstride() + 3 * 4 + 3] = 128;
    faint->get_pixels()[4 * faint->get_rowstride() + 1 * 4 + 3] = 255;
    EXPECT_TRUE(SourceListCellRendererIcon::get_ink_bounds(faint, l, t, r, b));
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 2, 3, 4}));
}

TEST_F(SourceListRenderers, IconsAreFittedByTheirInk)
{
    Gtk::TreeView& view = view_ref();
    struct Case {
        const char* name;
        int visual_size;
        bool own_colors;
        int size;
    } cases[] = {
        {"ostrel-test-square", 12, false, 12},
        {"ostrel-test-wide", 12, false, 13}, // wide and flat: larger, capped by its long side
        {"ostrel-test-empty", 12, false, 12},
        {"ostrel-test-square", 0, false, 1},
        {"ostrel-test-square", 12, true, 12}, // no resource of that name: the theme's icon
    };
    for (const auto& c : cases) {
        auto fit = SourceListCellRendererIcon::fit_icon(view, icon(c.name), c.visual_size, 1, c.own_colors);
        EXPECT_EQ(fit->size, c.size) << c.name << " at " << c.visual_size;
    }
    auto empty = SourceListCellRendererIcon::fit_icon(view, icon("ostrel-test-empty"), 12, 1, false);
    EXPECT_EQ(empty->dx, 0);
    EXPECT_EQ(empty->dy, 0);
    auto low = SourceListCellRendererIcon::fit_icon(view, icon("ostrel-test-low"), 12, 1, false);
    EXPECT_GT(low->dy, 0);
    EXPECT_NEAR(low->dx, 0, 0.5);

    ASSERT_NE(TestIcons::get().resource, nullptr) << "glib-compile-resources could not build the test bundle";
    auto own = SourceListCellRendererIcon::fit_icon(view, icon("ostrel-test-own"), 12, 1, true);
    EXPECT_EQ(own->size, 13);
    auto pixbuf = SourceListCellRendererIcon::load_visual_pixbuf(view, icon("ostrel-test-own"), 16, 2, nullptr, true);
    ASSERT_TRUE(pixbuf);
    EXPECT_EQ(pixbuf->get_width(), 32);
    EXPECT_EQ(pixbuf->get_pixels()[0], 255); // its own red, not recoloured
}

TEST_F(SourceListRenderers, IconFitsFollowAChangeOfIconTheme)
{
    Gtk::TreeView& view = view_ref();
    auto swap = icon("ostrel-test-swap");
    EXPECT_EQ(SourceListCellRendererIcon::fit_icon(view, swap, 12, 1, false)->size, 12);
    // The icon changes in the theme (as when another theme is chosen).
    write_icon(TestIcons::get().folder + "/ostrel-test-swap.png", 0, 4, 15, 11);
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    gchar** paths = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(theme, &paths, &count);
    gtk_icon_theme_set_search_path(theme, const_cast<const gchar**>(paths), count);
    g_strfreev(paths);
    const std::string before = SourceListCellRendererIcon::icon_theme_stamp(view);
    run_until([&] { return SourceListCellRendererIcon::icon_theme_stamp(view) != before; }, std::chrono::seconds(2));
    EXPECT_EQ(SourceListCellRendererIcon::fit_icon(view, swap, 12, 1, false)->size, 13);
}

// Renders one visual icon into a 24 x 24 image and returns the image.
Cairo::RefPtr<Cairo::ImageSurface> render_visual(Gtk::Widget& widget, SourceListCellRendererIcon& cell)
{
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 24, 24);
    auto cr = Cairo::Context::create(surface);
    const Gdk::Rectangle area(0, 0, 24, 24);
    cell.render_visual_icon(cr, widget, area);
    surface->flush();
    return surface;
}

TEST_F(SourceListRenderers, VisualIconsAreCentredOnTheirInkAndTakeTheTextColour)
{
    Gtk::TreeView& view = view_ref();
    SourceListCellRendererIcon cell;
    cell.set_visual_icon(icon("ostrel-test-low"));
    cell.set_visual_size(12);
    auto surface = render_visual(view, cell);
    // The ink's rows are centred in the 24-pixel cell (within a pixel).
    int top = -1, bottom = -1;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (surface->get_data()[y * surface->get_stride() + x * 4 + 3] >= 128) {
                if (top < 0) {
                    top = y;
                }
                bottom = y;
            }
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, 12.0, 1.0);

    // A symbolic theme icon takes the widget's text colour, per colour.
    auto provider = Gtk::CssProvider::create();
    view.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    cell.set_visual_icon(icon("folder-symbolic"));
    cell.set_visual_own_colors(false);
    for (const auto& [css, channel] : {std::make_pair("treeview { color: #ff0000; }", 2),
                                        std::make_pair("treeview { color: #0000ff; }", 0)}) {
        provider->load_from_data(css);
        auto drawn = render_visual(view, cell);
        int strongest = 0;
        for (int i = 0; i < 24 * 24; ++i) {
            const guint8* p = drawn->get_data() + (i / 24) * drawn->get_stride() + (i % 24) * 4;
            if (p[3] == 255) {
                strongest = std::max(strongest, int(p[channel])); // BGRA
            }
        }
        EXPECT_GT(strongest, 200) << css;
    }
    view.get_style_context()->remove_provider(provider);
}

TEST_F(SourceListRenderers, ActivatingAnIconCellReportsItsRow)
{
    Gtk::TreeView& view = view_ref();
    SourceListCellRendererIcon cell;
    std::vector<std::string> paths;
    cell.signal_activated().connect([&](const Glib::ustring& path) { paths.push_back(path); });
    GdkRectangle area{0, 0, 18, 18};
    EXPECT_TRUE(gtk_cell_renderer_activate(GTK_CELL_RENDERER(cell.gobj()), nullptr, GTK_WIDGET(view.gobj()), "3:1",
                                           &area, &area, GtkCellRendererState(0)));
    EXPECT_EQ(paths, (std::vector<std::string>{"3:1"}));
}

int preferred_width(Gtk::CellRenderer& cell, Gtk::Widget& widget)
{
    int minimum = 0, natural = 0;
    cell.get_preferred_width(widget, minimum, natural);
    EXPECT_EQ(minimum, natural);
    return natural;
}

int preferred_height(Gtk::CellRenderer& cell, Gtk::Widget& widget, int width = 100)
{
    int minimum = 0, natural = 0;
    cell.get_preferred_height_for_width(widget, width, minimum, natural);
    EXPECT_EQ(minimum, natural);
    return natural;
}

TEST_F(SourceListRenderers, SpacersStrutsAndExpandersAskForTheirSizes)
{
    Gtk::TreeView& view = view_ref();
    SourceListCellRendererSpacer spacer;
    EXPECT_EQ(spacer.get_level(), -1);
    spacer.property_xpad() = 7;
    spacer.property_ypad() = 0;
    EXPECT_EQ(preferred_width(spacer, view), 14);
    EXPECT_EQ(preferred_height(spacer, view, 300), 0);

    // A strut adds its extra height to the tallest other visible cell.
    auto* column = Gtk::manage(new Gtk::TreeViewColumn());
    std::vector<Gtk::CellRendererText*> cells;
    for (int height : {16, 20, 18}) {
        auto* cell = Gtk::manage(new Gtk::CellRendererText());
        cell->set_fixed_size(-1, height);
        column->pack_start(*cell);
        cells.push_back(cell);
    }
    auto* strut = Gtk::manage(new SourceListCellRendererRowStrut(GTK_CELL_LAYOUT(column->gobj())));
    column->pack_start(*strut);
    view.append_column(*column);
    strut->set_extra_height(4);
    EXPECT_EQ(preferred_width(*strut, view), 1);
    EXPECT_EQ(preferred_height(*strut, view), 24);
    for (auto* cell : cells) {
        cell->set_visible(false);
    }
    EXPECT_EQ(preferred_height(*strut, view), 4);

    int arrow = 0;
    gtk_widget_style_get(GTK_WIDGET(view.gobj()), "expander-size", &arrow, nullptr);
    CellRendererExpander category;
    category.set_is_category_expander(true);
    category.set_left_padding(0);
    category.property_xpad() = 9;
    EXPECT_EQ(preferred_width(category, view), arrow + 9);
    CellRendererExpander ordinary;
    ordinary.property_xpad() = 3;
    EXPECT_EQ(ordinary.leading_padding(), 3);
    EXPECT_EQ(preferred_width(ordinary, view), arrow + 6);
}

TEST_F(SourceListRenderers, BadgesAreMeasuredAndDrawnFromTheirStyle)
{
    Gtk::TreeView& view = view_ref();
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(".badge { margin: 0 4px 0 0; padding: 0; border-width: 0; background-color: #ff0000; }");
    view.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);

    CellRendererBadge badge;
    EXPECT_EQ(badge.get_text(), "");
    badge.property_xpad() = 1;
    badge.set_right_margin(3);
    // An empty badge still asks for its insets and margins.
    EXPECT_EQ(preferred_width(badge, view), 4 + 2 + 3);
    badge.set_text("12");
    const int width = preferred_width(badge, view);
    EXPECT_GT(width, 9);

    // The box starts after the right margin: drawn at an aligned x of 100,
    // its red background begins at 104.
    badge.property_xalign() = 0.0;
    badge.property_xpad() = 0;
    badge.set_right_margin(0);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 30);
    auto cr = Cairo::Context::create(surface);
    GdkRectangle area{100, 0, 60, 30};
    gtk_cell_renderer_render(GTK_CELL_RENDERER(badge.gobj()), cr->cobj(), GTK_WIDGET(view.gobj()), &area, &area,
                             GtkCellRendererState(0));
    surface->flush();
    int first_red = -1;
    for (int x = 0; x < 200 && first_red < 0; ++x) {
        const guint8* p = surface->get_data() + 15 * surface->get_stride() + x * 4;
        if (p[2] > 200 && p[1] < 50 && p[3] > 200) {
            first_red = x;
        }
    }
    EXPECT_EQ(first_red, 104);
    view.get_style_context()->remove_provider(provider);
}

TEST_F(SourceListRenderers, ActivatableIconsAreCachedBySize)
{
    auto root = SourceListExpandableItem::create("root");
    add_item(root, "row");
    SourceList list(root);
    auto& tree = list.tree();
    EXPECT_FALSE(tree.load_icon_pixbuf_with_size(icon("ostrel-test-square"), 0));
    auto small = tree.load_icon_pixbuf_with_size(icon("ostrel-test-square"), 14);
    auto large = tree.load_icon_pixbuf_with_size(icon("ostrel-test-square"), 28);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->get_width(), 14);
    EXPECT_NE(small, large); // two keys
    EXPECT_EQ(tree.load_icon_pixbuf_with_size(icon("ostrel-test-square"), 14), small);
    EXPECT_EQ(tree.load_icon_pixbuf_with_size(icon("ostrel-test-square"), 28), large);
    // Ink low in its box: twice the distance of its centre below the box's.
    auto low = tree.load_icon_pixbuf_with_size(icon("ostrel-test-low"), 16);
    ASSERT_TRUE(low);
    EXPECT_EQ(tree.get_ink_offset(low), 10 + 15 + 1 - 16);
    EXPECT_EQ(tree.get_ink_offset(small), 0);
}

} // namespace
