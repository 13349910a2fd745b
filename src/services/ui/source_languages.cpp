#include "services/ui/source_languages.hpp"

#include "services/setting_service.hpp"

namespace Ostrel::Services {

Glib::RefPtr<Gsv::LanguageManager> SourceLanguages::get_language_manager()
{
    static Glib::RefPtr<Gsv::LanguageManager> manager;
    if (manager)
        return manager;
    Gsv::init();
    auto own = Gsv::LanguageManager::create();
    std::vector<std::string> path;
    for (const auto& entry : own->get_search_path())
        path.push_back(entry);
    if (auto settings = SettingService::instance())
        path.push_back(settings->get_data_dir());
    own->set_search_path(path);
    if (own->get_language("custom-sql")) {
        manager = own;
    } else {
        g_warning("Could not load custom SQL language definition");
        manager = Gsv::LanguageManager::get_default();
    }
    return manager;
}

Glib::RefPtr<Gsv::Language> SourceLanguages::custom_sql()
{
    return get_language_manager()->get_language("custom-sql");
}

} // namespace Ostrel::Services
