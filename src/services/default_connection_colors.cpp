#include "services/default_connection_colors.hpp"

#include "utils.hpp"

namespace Ostrel::Services {

DefaultConnectionColors::DefaultConnectionColors(std::shared_ptr<SettingService> service,
                                                 UpdateTitles update_titles)
    : service_(std::move(service))
    , update_titles_(std::move(update_titles))
{
}

DefaultConnectionColors::~DefaultConnectionColors()
{
    theme_changed_.disconnect();
}

void DefaultConnectionColors::start()
{
    if (!service_) {
        g_warning("DefaultConnectionColors::start: assertion 'service != NULL' failed");
        return;
    }
    last_is_dark_theme_ = is_dark_theme();
    update_default_connection_colors(*service_, last_is_dark_theme_, update_titles_);
    theme_changed_.disconnect();
    theme_changed_ = service_->signal_theme_changed().connect(
        sigc::mem_fun(*this, &DefaultConnectionColors::on_theme_changed));
}

void DefaultConnectionColors::on_theme_changed()
{
    bool dark = is_dark_theme();
    if (dark == last_is_dark_theme_) {
        return;
    }
    update_default_connection_colors(*service_, dark, update_titles_);
    last_is_dark_theme_ = dark;
}

SettingService::ConnectionList DefaultConnectionColors::update_default_connection_colors(
    SettingService& service, bool to_dark, const UpdateTitles& update_titles)
{
    const std::string old_default = to_dark ? Utils::LIGHT_DEFAULT_CONNECTION_COLOR
                                            : Utils::DARK_DEFAULT_CONNECTION_COLOR;
    const std::string new_default = to_dark ? Utils::DARK_DEFAULT_CONNECTION_COLOR
                                            : Utils::LIGHT_DEFAULT_CONNECTION_COLOR;
    SettingService::ConnectionList changed;
    // A copy: listeners of the signals below may change the list.
    const SettingService::ConnectionList connections = service.connections;
    for (const auto& connection : connections) {
        if (!connection) {
            continue;
        }
        const auto& color = connection->get_color();
        if (color && *color == old_default) {
            connection->set_color(new_default);
            changed.push_back(connection);
            continue;
        }
        if (auto swapped = Utils::swap_preset_connection_color(color, to_dark)) {
            connection->set_color(*swapped);
            changed.push_back(connection);
        }
    }
    if (changed.empty()) {
        return changed;
    }
    service.save();
    for (const auto& connection : changed) {
        service.signal_connection_updated().emit(connection);
    }
    if (update_titles) {
        update_titles();
    }
    return changed;
}

} // namespace Ostrel::Services
