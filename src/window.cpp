#include "window.hpp"

namespace Ostrel {

Window::Window()
{
    set_title("Ostrel");
    set_default_size(1100, 720);
}

} // namespace Ostrel
