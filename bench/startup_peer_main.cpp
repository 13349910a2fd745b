// The smallest gtkmm program that maps one empty window: the peer of the
// start-up benchmark. It stays up until it is ended.
#include <gtkmm.h>

int main(int argc, char** argv)
{
    auto app = Gtk::Application::create(argc, argv, "", Gio::APPLICATION_NON_UNIQUE);
    Gtk::Window window;
    window.set_title("Peer");
    window.set_default_size(800, 600);
    return app->run(window);
}
