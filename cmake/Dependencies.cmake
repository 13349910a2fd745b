# Every library the program links, as imported targets named Ostrel::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

macro(ostrel_pkg name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(Ostrel::${name} ALIAS PkgConfig::${name})
endmacro()

# Core: no widgets.
ostrel_pkg(glibmm   glibmm-2.4 giomm-2.4)
ostrel_pkg(jsonglib json-glib-1.0)
ostrel_pkg(secret   libsecret-1)
ostrel_pkg(soup     libsoup-2.4)
ostrel_pkg(openssl  openssl)
ostrel_pkg(libssh   libssh)
ostrel_pkg(libpq    libpq)
ostrel_pkg(mariadb  libmariadb)
ostrel_pkg(sqlite3  sqlite3)
ostrel_pkg(hiredis  hiredis)
ostrel_pkg(mongoc   libmongoc-1.0)

# FreeTDS ships no pkg-config file.
find_path(SYBDB_INCLUDE_DIR sybdb.h REQUIRED)
find_library(SYBDB_LIBRARY sybdb REQUIRED)
add_library(Ostrel::sybdb UNKNOWN IMPORTED)
set_target_properties(Ostrel::sybdb PROPERTIES
  IMPORTED_LOCATION "${SYBDB_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${SYBDB_INCLUDE_DIR}")

# UI.
ostrel_pkg(gtkmm           gtkmm-3.0)
ostrel_pkg(gtksourceviewmm gtksourceviewmm-3.0)
ostrel_pkg(granite         granite)
ostrel_pkg(epoxy           epoxy)
