#include "partials/connection_tag_label.hpp"

#include "partials/widget_support.hpp"
#include "services/setting_service.hpp"

#include <cstdio>

namespace Ostrel::Partials {

namespace {

constexpr const char* fallback_tag_color = "#8E8E93";

} // namespace

ConnectionTagLabel::ConnectionTagLabel(const std::string& tag)
    : Glib::ObjectBase("OstrelPartialsConnectionTagLabel")
    , Gtk::Label(tag)
    , css_provider_(Gtk::CssProvider::create())
{
    auto context = get_style_context();
    context->add_class("connection-tag");
    context->add_provider(css_provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (auto settings = Services::SettingService::instance()) {
        tags_handler_ = settings->signal_connection_tags_changed().connect(
            sigc::mem_fun(*this, &ConnectionTagLabel::update_color));
        WidgetSupport::disconnect_on_destroy(*this, tags_handler_);
    }
    update_color();
}

ConnectionTagLabel::~ConnectionTagLabel()
{
    tags_handler_.disconnect();
}

std::string ConnectionTagLabel::tag_color(const std::string& tag)
{
    std::optional<std::string> stored;
    if (auto settings = Services::SettingService::instance())
        stored = settings->get_connection_tag_color(tag);
    Gdk::RGBA color;
    if (!stored || !color.set(*stored))
        color.set(fallback_tag_color);
    return color.to_string();
}

std::string ConnectionTagLabel::style_rule(const std::string& color)
{
    return ".connection-tag { color: " + color + "; background-color: alpha(" + color + ", 0.2); }";
}

void ConnectionTagLabel::update_color()
{
    try {
        css_provider_->load_from_data(style_rule(tag_color(get_label())));
    } catch (const Glib::Error& error) {
        std::printf("Error loading CSS: %s\n", error.what().c_str());
    }
}

} // namespace Ostrel::Partials
