#include "application.hpp"
#include "globals.hpp"
#include "logger.hpp"
#include "services/setting_service.hpp"

#include <glib.h>

#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0 || std::strcmp(argv[i], "--debug") == 0) {
            Ostrel::enable_debug_log = true;
        } else if (std::strcmp(argv[i], "--no-proxy-jump") == 0) {
            Ostrel::disable_proxy_jump = true;
        } else if (std::strcmp(argv[i], "--started-for-tasks") == 0) {
            Ostrel::TaskScheduler::started_for_tasks = true;
            // Another process already runs the scheduler.
            if (!Ostrel::TaskScheduler::shared()->prepare_launch()) {
                return 0;
            }
        }
    }

    g_set_application_name("Ostrel");
    g_set_prgname("Ostrel");
    g_setenv("GTK_CSD", "1", FALSE);

    // The saved connections are read and parsed while the toolkit starts.
    Ostrel::Services::SettingService::preload_store_files(Glib::get_home_dir());

    std::vector<std::string> args(argv, argv + argc);
    auto app = Ostrel::Application::create(std::move(args));
    return app->run(argc, argv);
}
