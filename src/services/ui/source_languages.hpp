#pragma once

// gtksourceviewmm includes the C library's single headers, which warn unless
// they are read through the library's umbrella header.
#ifndef GTK_SOURCE_H_INSIDE
#define GTK_SOURCE_H_INSIDE
#define OSTREL_GTK_SOURCE_H_INSIDE
#endif
#include <gtksourceviewmm.h>
#ifdef OSTREL_GTK_SOURCE_H_INSIDE
#undef GTK_SOURCE_H_INSIDE
#undef OSTREL_GTK_SOURCE_H_INSIDE
#endif

namespace Ostrel::Services {

// The source languages of every view that shows SQL or JSON.
class SourceLanguages {
public:
    SourceLanguages() = delete;

    // The program's own language manager, made on the first call: the
    // toolkit's search path with the settings' data folder (which holds our
    // definitions, "custom-sql" among them) added last. Without a readable
    // "custom-sql" it logs a warning and gives the process-wide manager.
    // Main loop only.
    static Glib::RefPtr<Gsv::LanguageManager> get_language_manager();
    // "custom-sql" from that manager, or null.
    static Glib::RefPtr<Gsv::Language> custom_sql();
};

} // namespace Ostrel::Services
