#include "ui_utils.hpp"

#include "globals.hpp"
#include "services/setting_service_fixture.hpp"
#include "support/ui_env.hpp"
#include "utils.hpp"

#include <gtest/gtest.h>

#include <map>

namespace Ostrel::Test {
namespace {

class UIUtilsTest : public SettingServiceTest {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        SettingServiceTest::SetUp();
    }
    void TearDown() override
    {
        UIUtils::set_theme_color_lookup(nullptr);
        SettingServiceTest::TearDown();
    }

    void set_dark(bool dark)
    {
        service->settings->set_theme_id(std::string(dark ? "Dark" : "Light"));
        service->theme_service->resolve_dark(*service->settings);
    }
    void use_palette(std::map<std::string, std::string> palette)
    {
        UIUtils::set_theme_color_lookup([palette](const std::string& key) -> std::optional<Gdk::RGBA> {
            auto found = palette.find(key);
            if (found == palette.end()) {
                return std::nullopt;
            }
            return Gdk::RGBA(found->second);
        });
    }
};

// Without a lookup of its own, a palette key is the applied theme's colour.
TEST_F(UIUtilsTest, ThemeColoursComeFromTheAppliedTheme)
{
    auto& s = start();
    EXPECT_EQ(get_theme_color("AppWindowBackground"), std::nullopt);
    s.settings->set_theme_id(std::string("builtin:jade-dark"));
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    EXPECT_EQ(get_theme_color("AppWindowBackground"), Gdk::RGBA("#0B2127"));
    EXPECT_TRUE(is_dark_theme());
    EXPECT_TRUE(s.select_theme("Light"));
    EXPECT_EQ(get_theme_color("AppWindowBackground"), std::nullopt);
    EXPECT_EQ(get_theme_color("GridCellSelectionBorder"), Gdk::RGBA("#0A62F8"));
}

TEST_F(UIUtilsTest, NormalizeAndDisplayConnectionColors)
{
    struct Case {
        std::optional<std::string> color;
        const char* light;
        const char* dark;
    };
    const Case cases[] = {
        {std::nullopt, "rgb(248,248,248)", "rgb(104,107,111)"},
        {"", "rgb(248,248,248)", "rgb(104,107,111)"},
        {"rgb(248,248,248)", "rgb(248,248,248)", "rgb(104,107,111)"},
        {"rgb(104,107,111)", "rgb(248,248,248)", "rgb(104,107,111)"},
        {"transparent", "transparent", "transparent"},
        {"no colour at all", "rgb(248,248,248)", "rgb(104,107,111)"},
        {"#336699", "#336699", "#336699"},
        {"rgb(248, 248, 248)", "rgb(248, 248, 248)", "rgb(248, 248, 248)"},
    };
    // No setting service yet: the light look.
    for (const auto& c : cases) {
        EXPECT_EQ(UIUtils::normalize_default_connection_color(c.color), c.light) << c.color.value_or("(absent)");
    }
    start();
    set_dark(true);
    for (const auto& c : cases) {
        EXPECT_EQ(UIUtils::normalize_default_connection_color(c.color), c.dark) << c.color.value_or("(absent)");
    }
    // The theme may paint colourless connections its own way.
    EXPECT_EQ(UIUtils::get_display_connection_color(std::nullopt), "rgb(104,107,111)");
    use_palette({{"AppConnectionStatusDefaultBackground", "#102030"}});
    EXPECT_EQ(UIUtils::get_display_connection_color(std::string("rgb(248,248,248)")), "rgb(16,32,48)");
    EXPECT_EQ(UIUtils::get_display_connection_color(std::string("#336699")), "#336699");
    EXPECT_EQ(UIUtils::get_display_connection_color(std::string("transparent")), "transparent");
}

TEST_F(UIUtilsTest, ThemePresetsOnlyAsACompleteSet)
{
    start();
    set_dark(true);
    use_palette({{"AppConnectionColorPreset1", "#010101"}, {"AppConnectionColorPreset2", "#020202"},
                 {"AppConnectionColorPreset3", "#030303"}, {"AppConnectionColorPreset4", "#040404"}});
    EXPECT_EQ(UIUtils::get_theme_preset_connection_colors(), Utils::get_preset_connection_colors(true));
    use_palette({{"AppConnectionColorPreset1", "#010101"}, {"AppConnectionColorPreset2", "#020202"},
                 {"AppConnectionColorPreset3", "#030303"}, {"AppConnectionColorPreset4", "#040404"},
                 {"AppConnectionColorPreset5", "rgba(5,5,5,0.5)"}});
    EXPECT_EQ(UIUtils::get_theme_preset_connection_colors(),
              (std::vector<std::string>{"rgb(1,1,1)", "rgb(2,2,2)", "rgb(3,3,3)", "rgb(4,4,4)", "rgba(5,5,5,0.5)"}));
}

TEST_F(UIUtilsTest, ContrastAndStagedRowColours)
{
    EXPECT_EQ(UIUtils::get_contrasting_text_color(std::string("#ffffff")), "rgb(32,32,32)");
    EXPECT_EQ(UIUtils::get_contrasting_text_color(std::string("#000000")), "rgb(241,241,241)");
    EXPECT_EQ(UIUtils::get_contrasting_text_color(std::string("rgba(255,255,255,0)")), "rgb(32,32,32)");
    EXPECT_EQ(UIUtils::get_contrasting_text_color(std::string("rgb(104,107,111)")), "rgb(241,241,241)");
    EXPECT_EQ(UIUtils::get_contrasting_text_color(std::string("rgb(248,248,248)")), "rgb(32,32,32)");
    EXPECT_EQ(UIUtils::get_contrasting_text_color(std::nullopt), "rgb(32,32,32)");
    EXPECT_EQ(UIUtils::get_row_delete_color(), "rgb(255,137,137)");
    EXPECT_EQ(UIUtils::get_row_insert_color(), "rgb(114,242,114)");

    start();
    set_dark(true);
    EXPECT_EQ(UIUtils::get_contrasting_text_color(std::string("not a colour")), "rgb(241,241,241)");
    EXPECT_EQ(UIUtils::get_row_delete_color(), "rgb(161,55,55)");
    EXPECT_EQ(UIUtils::get_row_insert_color(), "rgb(65,133,65)");
    use_palette({{"ContentInsertedBackground", "#00ff00"}});
    EXPECT_EQ(UIUtils::get_row_insert_color(), "rgb(0,255,0)");
}

TEST_F(UIUtilsTest, ColourConversions)
{
    EXPECT_EQ(UIUtils::convert_hex_to_rgba(std::string("#ff0010")), "rgb(255,0,16)");
    EXPECT_EQ(UIUtils::convert_hex_to_rgba(std::string("#f01")), "rgb(255,0,17)");
    EXPECT_EQ(UIUtils::convert_hex_to_rgba(std::string("rgba(10,20,30,0.5)")), "rgb(10,20,30)");
    EXPECT_EQ(UIUtils::convert_hex_to_rgba(std::string("red")), "rgb(255,0,0)");
    EXPECT_EQ(UIUtils::convert_hex_to_rgba(std::string("no colour")), "rgb(0,0,0)");
    EXPECT_EQ(UIUtils::convert_hex_to_rgba(std::nullopt), "");
    // URL form and back.
    EXPECT_EQ(UIUtils::convert_hex_to_rgba("#" + Utils::convert_rgba_to_hex(std::string("rgb(104,107,111)"))),
              "rgb(104,107,111)");

    Gdk::RGBA parsed = UIUtils::hex_to_rgba_color("#ff0010");
    EXPECT_DOUBLE_EQ(parsed.get_red(), 1.0);
    EXPECT_DOUBLE_EQ(parsed.get_alpha(), 1.0);
    Gdk::RGBA rejected = UIUtils::hex_to_rgba_color("zzz");
    EXPECT_EQ(rejected.get_red(), 0.0);
    EXPECT_EQ(rejected.get_alpha(), 0.0);
}

TEST_F(UIUtilsTest, PixbufHexRoundTrip)
{
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 3, 2);
    pixbuf->fill(0x11223344);
    std::string hex = UIUtils::pixbuf_to_hex(pixbuf);
    EXPECT_EQ(hex.rfind("89504E47", 0), 0u) << "PNG signature in upper-case hex";
    auto back = UIUtils::hex_to_pixbuf(hex);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_width(), 3);
    EXPECT_EQ(back->get_height(), 2);
    EXPECT_EQ(back->get_pixels()[0], 0x11);
    EXPECT_FALSE(UIUtils::hex_to_pixbuf("00112233"));
    EXPECT_FALSE(UIUtils::hex_to_pixbuf(""));
}

TEST_F(UIUtilsTest, FontDescriptionToCss)
{
    // Only the fields a description marks as set are written.
    Pango::FontDescription mono;
    mono.set_family("Monospace");
    mono.set_weight(static_cast<Pango::Weight>(450));
    mono.set_size(13 * PANGO_SCALE);
    EXPECT_EQ(UIUtils::pango_font_description_to_css(mono),
              "font-family: \"Monospace\";font-weight: 400;font-size: 13px;");

    // A parsed description sets style, variant, weight and stretch.
    EXPECT_EQ(UIUtils::pango_font_description_to_css(Pango::FontDescription("Sans Bold Italic 10")),
              "font-family: \"Sans\";font-style: italic;font-variant: normal;font-weight: 700;"
              "font-stretch: normal;font-size: 10px;");
    EXPECT_EQ(UIUtils::pango_font_description_to_css(Pango::FontDescription("Serif Small-Caps Oblique 12px")),
              "font-family: \"Serif\";font-style: oblique;font-variant: small-caps;font-weight: 400;"
              "font-stretch: normal;font-size: 12px;");
    EXPECT_EQ(UIUtils::pango_font_description_to_css(Pango::FontDescription()), "");

    struct Stretch {
        Pango::Stretch stretch;
        const char* css;
    };
    const Stretch stretches[] = {
        {Pango::STRETCH_ULTRA_CONDENSED, "font-stretch: condensed;"},
        {Pango::STRETCH_EXTRA_CONDENSED, "font-stretch: extra-condensed;"},
        {Pango::STRETCH_CONDENSED, "font-stretch: condensed;"},
        {Pango::STRETCH_SEMI_CONDENSED, "font-stretch: normal;"},
        {Pango::STRETCH_ULTRA_EXPANDED, "font-stretch: ultra-expanded;"},
    };
    for (const auto& c : stretches) {
        Pango::FontDescription d;
        d.set_stretch(c.stretch);
        EXPECT_EQ(UIUtils::pango_font_description_to_css(d), c.css);
    }

    Pango::FontDescription weight_only;
    weight_only.set_weight(static_cast<Pango::Weight>(1000));
    EXPECT_EQ(UIUtils::pango_font_description_to_css(weight_only), "font-weight: 900;");
    weight_only.set_weight(static_cast<Pango::Weight>(50));
    EXPECT_EQ(UIUtils::pango_font_description_to_css(weight_only), "font-weight: 100;");
}

TEST_F(UIUtilsTest, SmallerTextAndCapsuleGeometry)
{
    EXPECT_EQ(UIUtils::smaller_font_size(13 * PANGO_SCALE, false, 96.0, 1), 16725);
    EXPECT_EQ(UIUtils::smaller_font_size(16 * PANGO_SCALE, true, 96.0, 2), 14 * PANGO_SCALE);

    Gtk::Label label("text");
    UIUtils::smaller_text(label, 1);
    Pango::AttrList attrs = label.get_attributes();
    ASSERT_TRUE(attrs.gobj());
    auto iter = attrs.get_iter();
    auto size = iter.get_attribute(Pango::ATTR_ABSOLUTE_SIZE);
    ASSERT_TRUE(size.gobj()) << "absolute size attribute";

    struct Case {
        double radius;
        double expected;
    };
    for (const Case c : {Case{-1, 12}, Case{20, 12}, Case{6, 6}}) {
        auto capsule = UIUtils::selection_capsule(48, 24, 300, c.radius, UIUtils::SELECTION_INSET);
        EXPECT_EQ(capsule.x, 9);
        EXPECT_EQ(capsule.y, 48);
        EXPECT_EQ(capsule.width, 282);
        EXPECT_EQ(capsule.height, 24);
        EXPECT_EQ(capsule.radius, c.expected);
    }
}

TEST_F(UIUtilsTest, StandardDialogHidesAnEmptyButtonRow)
{
    Gtk::Dialog dialog;
    UIUtils::standard_dialog(dialog);
    EXPECT_TRUE(dialog.get_style_context()->has_class("qx-standard-dialog"));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    Gtk::Widget* box = dialog.get_action_area()->get_parent();
    G_GNUC_END_IGNORE_DEPRECATIONS
    dialog.show_all();
    EXPECT_FALSE(box->get_visible());
    dialog.add_button("OK", Gtk::RESPONSE_ACCEPT);
    EXPECT_TRUE(box->get_visible());
    dialog.hide();
}

TEST_F(UIUtilsTest, BarsButtonsAndPlaceholders)
{
    Gtk::Box bar(Gtk::ORIENTATION_HORIZONTAL);
    Gtk::Button first("a");
    first.property_margin() = 5;
    bar.add(first);
    UIUtils::even_bar(bar);
    EXPECT_EQ(bar.get_spacing(), 8);
    EXPECT_EQ(bar.get_margin_top(), 8);
    EXPECT_EQ(first.get_margin_start(), 0);

    Gtk::Box top_bar, bottom_bar, left_bar;
    Gtk::Window holder;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    holder.add(column);
    auto* top = UIUtils::lined_bar(top_bar, Gtk::POS_TOP);
    auto* bottom = UIUtils::lined_bar(bottom_bar, Gtk::POS_BOTTOM);
    auto* left = UIUtils::lined_bar(left_bar, Gtk::POS_LEFT);
    column.add(*top);
    column.add(*bottom);
    column.add(*left);
    EXPECT_TRUE(top->get_style_context()->has_class("qx-bar-top-line"));
    EXPECT_TRUE(top->get_style_context()->has_class("qx-shrinkable-bar"));
    EXPECT_TRUE(bottom->get_style_context()->has_class("qx-bar-bottom-line"));
    EXPECT_TRUE(left->get_style_context()->has_class("qx-bar-bottom-line"));
    Gtk::PolicyType h, v;
    top->get_policy(h, v);
    EXPECT_EQ(h, Gtk::POLICY_EXTERNAL);
    EXPECT_EQ(v, Gtk::POLICY_NEVER);

    Gtk::Button button;
    Gtk::Label* label = UIUtils::icon_text_button_content(button, "list-add-symbolic", 16, "Add", 2);
    EXPECT_EQ(label->get_text(), "Add");
    EXPECT_TRUE(button.get_style_context()->has_class("text-button"));
    label->hide();
    button.show_all();
    EXPECT_FALSE(label->get_visible());

    Gtk::MenuButton menu;
    UIUtils::chevron_menu_button(menu);
    EXPECT_TRUE(menu.get_style_context()->has_class("qx-icon-button"));
    EXPECT_EQ(menu.property_width_request().get_value(), 26);

    Gtk::Box segment(Gtk::ORIENTATION_VERTICAL);
    UIUtils::sidebar_segment(segment);
    Gtk::Button item("Item");
    segment.add(item);
    EXPECT_EQ(segment.get_margin_top(), UIUtils::SIDEBAR_SEGMENT_TOP);
    EXPECT_TRUE(static_cast<Gtk::Label*>(item.get_child())->get_attributes().gobj());

    Gtk::Box placeholder_holder;
    auto* placeholder = UIUtils::sidebar_placeholder("Nothing here");
    placeholder_holder.add(*placeholder);
    EXPECT_TRUE(placeholder->get_style_context()->has_class("dim-label"));
    EXPECT_EQ(placeholder->get_max_width_chars(), 1);
}

TEST_F(UIUtilsTest, CopyFeedbackProlongedByClicks)
{
    Gtk::Button button;
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_MENU);
    button.set_image(*image);
    UIUtils::setup_copy_feedback(button);
    std::vector<std::string> icons;
    image->property_icon_name().signal_changed().connect(
        [&] { icons.push_back(image->property_icon_name().get_value()); });

    auto started = std::chrono::steady_clock::now();
    button.clicked();
    EXPECT_TRUE(button.get_style_context()->has_class("qx-copied"));
    run_until([] { return false; }, std::chrono::milliseconds(2000));
    button.clicked();
    // 3 s after the first click the confirmation still shows.
    run_until([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_TRUE(button.get_style_context()->has_class("qx-copied"));
    EXPECT_EQ(icons, std::vector<std::string>{"emblem-ok-symbolic"});
    run_until([&] { return !button.get_style_context()->has_class("qx-copied"); }, std::chrono::milliseconds(3000));
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(button.get_style_context()->has_class("qx-copied"));
    EXPECT_EQ(icons, (std::vector<std::string>{"emblem-ok-symbolic", "edit-copy-symbolic"}));
    EXPECT_GE(elapsed, std::chrono::milliseconds(4900));
}

TEST_F(UIUtilsTest, ImagesFromTheInstallationFolder)
{
    std::string saved = app_path;
    app_path = home;
    Services::SettingService::create_dir(home + "/resource/image");
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 200, 100);
    pixbuf->fill(0xff0000ff);
    pixbuf->save(home + "/resource/image/ostrel.png", "png");

    auto loaded = load_image("ostrel.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_width(), 200);
    auto scaled = load_image_at_scale("ostrel.png", 96, 96);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->get_width(), 96);
    EXPECT_EQ(scaled->get_height(), 48);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load_image("missing.png"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: "), std::string::npos);
    EXPECT_FALSE(load_resource_surface("ostrel-no-such-icon", 16, 1));
    app_path = saved;
}

TEST_F(UIUtilsTest, ShowDialogReturnsWhenAnswered)
{
    std::string shown;
    auto answer = Glib::signal_timeout().connect(
        [&] {
            GList* toplevels = gtk_window_list_toplevels();
            std::unique_ptr<GList, decltype(&g_list_free)> owned(toplevels, &g_list_free);
            for (GList* l = toplevels; l != nullptr; l = l->next) {
                if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
                    gchar* text = nullptr;
                    g_object_get(l->data, "text", &text, nullptr);
                    shown = text ? text : "";
                    g_free(text);
                    gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
                    return false;
                }
            }
            return true;
        },
        50);
    show_dialog("100% <b>sure</b>", Gtk::BUTTONS_OK);
    answer.disconnect();
    EXPECT_EQ(shown, "100% <b>sure</b>");
}

} // namespace
} // namespace Ostrel::Test
