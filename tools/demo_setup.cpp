// Prepares the demo database that scripts/run opens: creates it once in the
// user's data folder, saves a connection to it once, and prints that
// connection's id. A demo database or connection the user already has is
// left as it is.
#include "models/connection_model.hpp"
#include "services/setting_service.hpp"

#include <giomm/init.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

// A small shop: customers place orders of products; an order's lines take
// stock away through a trigger that also logs the change.
constexpr const char* demo_script = R"sql(
PRAGMA foreign_keys = ON;
BEGIN;
CREATE TABLE customers (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL UNIQUE,
    country TEXT NOT NULL DEFAULT 'Unknown',
    created_at TEXT NOT NULL
);
CREATE TABLE products (
    id INTEGER PRIMARY KEY,
    sku TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    category TEXT NOT NULL,
    price REAL NOT NULL CHECK (price >= 0),
    stock INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
    ordered_at TEXT NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('new', 'paid', 'shipped', 'cancelled'))
);
CREATE TABLE order_items (
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id),
    quantity INTEGER NOT NULL CHECK (quantity > 0),
    unit_price REAL NOT NULL,
    PRIMARY KEY (order_id, product_id)
);
CREATE TABLE stock_changes (
    id INTEGER PRIMARY KEY,
    product_id INTEGER NOT NULL REFERENCES products(id),
    change INTEGER NOT NULL,
    reason TEXT NOT NULL
);
CREATE INDEX orders_by_customer ON orders(customer_id, ordered_at);
CREATE TRIGGER take_stock AFTER INSERT ON order_items
BEGIN
    UPDATE products SET stock = stock - NEW.quantity WHERE id = NEW.product_id;
    INSERT INTO stock_changes (product_id, change, reason)
        VALUES (NEW.product_id, -NEW.quantity, 'order ' || NEW.order_id);
END;
CREATE VIEW order_totals AS
    SELECT o.id AS order_id, c.name AS customer, o.ordered_at, o.status,
           COUNT(i.product_id) AS lines, ROUND(SUM(i.quantity * i.unit_price), 2) AS total
    FROM orders o
    JOIN customers c ON c.id = o.customer_id
    LEFT JOIN order_items i ON i.order_id = o.id
    GROUP BY o.id;

WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 600)
INSERT INTO customers (id, name, email, country, created_at)
SELECT x,
       (SELECT value FROM json_each('["Ada","Ben","Chloe","Dev","Elif","Femi","Grace","Hugo","Ines","Jun"]')
        WHERE key = x % 10) || ' ' ||
       (SELECT value FROM json_each('["Okafor","Lindqvist","Moreau","Tanaka","Silva","Novak","Haddad","Keller"]')
        WHERE key = x % 8),
       'customer' || x || '@example.com',
       (SELECT value FROM json_each('["France","Japan","Brazil","Kenya","Canada","Norway","India"]')
        WHERE key = x % 7),
       date('2023-01-01', '+' || (x * 7 % 700) || ' days')
FROM n;

WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 240)
INSERT INTO products (id, sku, name, category, price, stock)
SELECT x, printf('SKU-%05d', x),
       (SELECT value FROM json_each('["Lamp","Mug","Notebook","Chair","Kettle","Backpack","Scarf","Clock"]')
        WHERE key = x % 8) || ' ' || x,
       (SELECT value FROM json_each('["Home","Kitchen","Office","Travel"]') WHERE key = x % 4),
       round(2.5 + (x * 37 % 400) / 4.0, 2), 10000
FROM n;

WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000)
INSERT INTO orders (id, customer_id, ordered_at, status)
SELECT x, 1 + (x * 31 % 600), datetime('2024-01-01', '+' || (x * 13 % 500) || ' days', '+' || (x % 86400) || ' seconds'),
       (SELECT value FROM json_each('["new","paid","shipped","shipped","cancelled"]') WHERE key = x % 5)
FROM n;

WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 9000)
INSERT OR IGNORE INTO order_items (order_id, product_id, quantity, unit_price)
SELECT 1 + (x - 1) / 3, 1 + (x * 53 % 240), 1 + x % 4, (SELECT price FROM products WHERE id = 1 + (x * 53 % 240))
FROM n;
COMMIT;
)sql";

bool create_database(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "ostrel-demo-setup: cannot create %s: %s\n", path.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    char* error = nullptr;
    const bool done = sqlite3_exec(db, demo_script, nullptr, nullptr, &error) == SQLITE_OK;
    if (!done)
        std::fprintf(stderr, "ostrel-demo-setup: cannot fill %s: %s\n", path.c_str(), error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    if (!done)
        g_unlink(path.c_str());
    return done;
}

} // namespace

int main()
{
    Gio::init();
    const std::string folder = std::string(g_get_user_data_dir()) + "/ostrel";
    const std::string path = folder + "/demo.sqlite";
    g_mkdir_with_parents(folder.c_str(), 0700);
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        // Built under another name first, so an interrupted run leaves no
        // half-filled demo behind.
        const std::string partial = path + ".partial";
        g_unlink(partial.c_str());
        if (!create_database(partial) || g_rename(partial.c_str(), path.c_str()) != 0)
            return 1;
    }

    auto settings = Ostrel::Services::SettingService::create(g_get_home_dir());
    if (!settings->get_is_loaded()) {
        std::fprintf(stderr, "ostrel-demo-setup: the saved connections could not be read\n");
        return 1;
    }
    for (const auto& connection : settings->connections) {
        if (connection && connection->get_db_driver() == std::string("SQLite") &&
            connection->get_db_path() == path && connection->get_id()) {
            std::printf("%s\n", connection->get_id()->c_str());
            return 0;
        }
    }
    auto demo = Ostrel::Models::ConnectionModel::create();
    demo->set_name(std::string("Demo shop (SQLite)"));
    demo->set_db_driver(std::string("SQLite"));
    demo->set_db_path(path);
    settings->append_connection(demo);
    settings->save();
    std::printf("%s\n", demo->get_id()->c_str());
    return 0;
}
