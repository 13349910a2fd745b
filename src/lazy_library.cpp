// The resolver behind the stand-ins of the client libraries that are loaded
// when first called (cmake/LazyLibraries.cmake).
#include <dlfcn.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

// Loads the library on the first call of any of its functions, looks up
// function `index` of `names`, stores it in its slot (so later calls jump
// straight to it) and returns it. A library or function that is missing ends
// the program with a message: the package is a dependency of the program.
// Each library has its own lock, so loading one may run code that loads
// another.
extern "C" void* ostrel_lazy_resolve(const char* soname, void** handle, pthread_mutex_t* lock,
                                     const char* const* names, void** slots, unsigned index)
{
    void* library = __atomic_load_n(handle, __ATOMIC_ACQUIRE);
    if (!library) {
        pthread_mutex_lock(lock);
        library = *handle;
        if (!library) {
            library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                std::fprintf(stderr, "Ostrel cannot load %s: %s\n", soname, dlerror());
                std::abort();
            }
            __atomic_store_n(handle, library, __ATOMIC_RELEASE);
        }
        pthread_mutex_unlock(lock);
    }
    void* function = dlsym(library, names[index]);
    if (!function) {
        std::fprintf(stderr, "Ostrel cannot find %s in %s\n", names[index], soname);
        std::abort();
    }
    __atomic_store_n(&slots[index], function, __ATOMIC_RELEASE);
    return function;
}
