#include "services/password_service.hpp"

#include "logger.hpp"

#include <giomm/cancellable.h>
#include <glibmm/exceptionhandler.h>
#include <glibmm/main.h>

#include <cstdio>
#include <memory>

namespace Ostrel::Services {

namespace {

// Runs the caller's slot when one of our tasks completes.
void task_ready(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Gio::SlotAsyncReady> slot(static_cast<Gio::SlotAsyncReady*>(data));
    auto wrapped = Glib::wrap(result, true);
    try {
        (*slot)(wrapped);
    } catch (...) {
        Glib::exception_handlers_invoke();
    }
}

GTask* new_task(const Gio::SlotAsyncReady& slot, GCancellable* cancellable = nullptr) {
    return g_task_new(nullptr, cancellable, task_ready, new Gio::SlotAsyncReady(slot));
}

GTask* task_of(const Glib::RefPtr<Gio::AsyncResult>& result) {
    return G_TASK(result->gobj());
}

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

// "id", "type" and "schema"; without a type the table matches every type.
Attributes make_attributes(const std::string& id, std::optional<PasswordServiceKeyType> type) {
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("id"), g_strdup(id.c_str()));
    if (type) {
        g_hash_table_insert(table.get(), g_strdup("type"),
                            g_strdup(PasswordService::key_type_to_string(*type).c_str()));
    }
    g_hash_table_insert(table.get(), g_strdup("schema"), g_strdup(PasswordService::schema_name));
    return table;
}

std::string label_for(const std::string& id) {
    return std::string(PasswordService::schema_name) + "." + id;
}

const char* task_label(GTask* task) {
    return static_cast<const char*>(g_task_get_task_data(task));
}

void on_stored(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    GError* error = nullptr;
    gboolean stored = secret_password_store_finish(result, &error);
    if (error) {
        g_task_return_error(task, error);
    } else {
        if (!stored) {
            Logger::log_debug("Unable to store password for \"%s\" in libsecret keyring",
                              task_label(task));
        }
        g_task_return_boolean(task, TRUE);
    }
    g_object_unref(task);
}

void on_looked_up(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_finish(result, &error);
    if (error) {
        g_task_return_error(task, error);
    } else {
        g_task_return_pointer(task, secret ? g_strdup(secret) : nullptr, g_free);
    }
    secret_password_free(secret);
    g_object_unref(task);
}

void on_cleared_secret(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    GError* error = nullptr;
    secret_password_clear_finish(result, &error);
    if (error) {
        g_task_return_error(task, error);
    } else {
        g_task_return_boolean(task, TRUE);
    }
    g_object_unref(task);
}

void on_cleared_password(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    GError* error = nullptr;
    gboolean removed = secret_password_clear_finish(result, &error);
    if (error) {
        g_task_return_error(task, error);
    } else {
        if (!removed) {
            Logger::log_debug("Unable to clear password in libsecret keyring for %s",
                              task_label(task));
        }
        g_task_return_boolean(task, TRUE);
    }
    g_object_unref(task);
}

// Ends the unlock chain after an error: a missing keyring must not stop the
// caller from trying to store.
void unlock_failed(GTask* task, GError* error) {
    Logger::log_debug("Unable to unlock the keyring: %s", error->message);
    g_error_free(error);
    g_task_return_boolean(task, TRUE);
    g_object_unref(task);
}

void on_unlocked(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    auto service = static_cast<SecretService*>(g_task_get_task_data(task));
    GError* error = nullptr;
    GList* unlocked = nullptr;
    gint count = secret_service_unlock_finish(service, result, &unlocked, &error);
    g_list_free_full(unlocked, g_object_unref);
    if (error) {
        unlock_failed(task, error);
        return;
    }
    g_task_return_boolean(task, count > 0);
    g_object_unref(task);
}

void on_collection(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    auto service = static_cast<SecretService*>(g_task_get_task_data(task));
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_finish(result, &error);
    if (error) {
        unlock_failed(task, error);
        return;
    }
    if (!collection || !secret_collection_get_locked(collection)) {
        if (collection) {
            g_object_unref(collection);
        }
        g_task_return_boolean(task, TRUE);
        g_object_unref(task);
        return;
    }
    GList* objects = g_list_append(nullptr, collection);
    secret_service_unlock(service, objects, nullptr, on_unlocked, task);
    g_list_free(objects);
    g_object_unref(collection);
}

void on_service(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    GError* error = nullptr;
    SecretService* service = secret_service_get_finish(result, &error);
    if (error) {
        unlock_failed(task, error);
        return;
    }
    g_task_set_task_data(task, service, g_object_unref);
    secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                nullptr, on_collection, task);
}

void propagate_void(const Glib::RefPtr<Gio::AsyncResult>& result) {
    GError* error = nullptr;
    g_task_propagate_boolean(task_of(result), &error);
    if (error) {
        throw Glib::Error(error);
    }
}

std::optional<std::string> propagate_secret(const Glib::RefPtr<Gio::AsyncResult>& result) {
    GError* error = nullptr;
    auto secret = static_cast<gchar*>(g_task_propagate_pointer(task_of(result), &error));
    if (error) {
        throw Glib::Error(error);
    }
    if (!secret) {
        return std::nullopt;
    }
    std::string text(secret);
    g_free(secret);
    return text;
}

} // namespace

const SecretSchema* PasswordService::schema() {
    static const SecretSchema the_schema = {
        schema_name,
        SECRET_SCHEMA_NONE,
        {
            {"id", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"schema", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &the_schema;
}

std::string PasswordService::key_type_to_string(PasswordServiceKeyType type) {
    switch (type) {
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS:
        return "db_password";
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS:
        return "ssh_user_password";
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_KEY_PASS:
        return "ssh_key_password";
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL:
        return "safe_mode_level";
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL:
        return "advanced_safe_mode_level";
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_VENDOR_API_KEY:
        return "vendor_api_key";
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_AGENT_ENVIRONMENT:
        return "agent_environment";
    case OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_OSTREL:
    default:
        return "ostrel";
    }
}

void PasswordService::store(const std::string& id, PasswordServiceKeyType type,
                            const std::string& secret, const Gio::SlotAsyncReady& slot) {
    const std::string label = label_for(id);
    GTask* task = new_task(slot);
    g_task_set_task_data(task, g_strdup(label.c_str()), g_free);
    Attributes attributes = make_attributes(id, type);
    secret_password_storev(schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                           secret.c_str(), nullptr, on_stored, task);
}

void PasswordService::store_password_async(const std::string& id, PasswordServiceKeyType type,
                                           const std::string& secret,
                                           const Gio::SlotAsyncReady& slot) {
    store(id, type, secret, slot);
}

void PasswordService::store_password_finish(const Glib::RefPtr<Gio::AsyncResult>& result) {
    propagate_void(result);
}

void PasswordService::store_api_key_async(const std::string& id, PasswordServiceKeyType type,
                                          const std::string& secret,
                                          const Gio::SlotAsyncReady& slot) {
    store(id, type, secret, slot);
}

void PasswordService::store_api_key_finish(const Glib::RefPtr<Gio::AsyncResult>& result) {
    propagate_void(result);
}

void PasswordService::lookup_async(const std::string& id, PasswordServiceKeyType type,
                                   GCancellable* cancellable, const Gio::SlotAsyncReady& slot) {
    GTask* task = new_task(slot, cancellable);
    Attributes attributes = make_attributes(id, type);
    secret_password_lookupv(schema(), attributes.get(), cancellable, on_looked_up, task);
}

void PasswordService::get_password_async(const std::string& id, PasswordServiceKeyType type,
                                         const Gio::SlotAsyncReady& slot) {
    lookup_async(id, type, nullptr, slot);
}

std::optional<std::string> PasswordService::get_password_finish(
    const Glib::RefPtr<Gio::AsyncResult>& result) {
    return propagate_secret(result);
}

void PasswordService::clear_secret_async(const std::string& id, PasswordServiceKeyType type,
                                         const Gio::SlotAsyncReady& slot) {
    GTask* task = new_task(slot);
    Attributes attributes = make_attributes(id, type);
    secret_password_clearv(schema(), attributes.get(), nullptr, on_cleared_secret, task);
}

void PasswordService::clear_secret_finish(const Glib::RefPtr<Gio::AsyncResult>& result) {
    propagate_void(result);
}

void PasswordService::clear_password_async(const std::string& id,
                                           const Gio::SlotAsyncReady& slot) {
    GTask* task = new_task(slot);
    g_task_set_task_data(task, g_strdup(label_for(id).c_str()), g_free);
    Attributes attributes = make_attributes(id, std::nullopt);
    secret_password_clearv(schema(), attributes.get(), nullptr, on_cleared_password, task);
}

void PasswordService::clear_password_finish(const Glib::RefPtr<Gio::AsyncResult>& result) {
    propagate_void(result);
}

void PasswordService::unlock_default_collection(const Gio::SlotAsyncReady& slot) {
    GTask* task = new_task(slot);
    secret_service_get(SECRET_SERVICE_NONE, nullptr, on_service, task);
}

bool PasswordService::unlock_default_collection_finish(
    const Glib::RefPtr<Gio::AsyncResult>& result) {
    return g_task_propagate_boolean(task_of(result), nullptr);
}

PasswordLookup PasswordService::find_password_sync(const std::string& id,
                                                   PasswordServiceKeyType type,
                                                   std::chrono::milliseconds timeout) {
    struct Record {
        bool done = false;
        PasswordLookup lookup;
    };
    auto record = std::make_shared<Record>();
    auto loop = Glib::MainLoop::create(Glib::MainContext::get_default());
    auto cancellable = Gio::Cancellable::create();

    // The slot may run after this function has returned (a cancelled lookup
    // still completes), so it holds only shared state.
    lookup_async(id, type, cancellable->gobj(),
                 [record, loop](const Glib::RefPtr<Gio::AsyncResult>& result) {
                     PasswordLookup lookup;
                     try {
                         auto secret = propagate_secret(result);
                         lookup.status = secret ? PasswordLookup::FOUND : PasswordLookup::MISSING;
                         lookup.text = secret.value_or("");
                     } catch (const Glib::Error& error) {
                         lookup.status = PasswordLookup::FAILED;
                         lookup.error = "Unable to read the secret from the keyring: " +
                                        std::string(error.what());
                     }
                     if (!record->done) {
                         record->done = true;
                         record->lookup = std::move(lookup);
                         loop->quit();
                     }
                 });

    auto timer = Glib::signal_timeout().connect(
        [record, loop, cancellable, timeout] {
            if (!record->done) {
                record->done = true;
                record->lookup.status = PasswordLookup::FAILED;
                char message[128];
                std::snprintf(message, sizeof message,
                              "The keyring did not answer within %.1f seconds.",
                              static_cast<double>(timeout.count()) / 1000.0);
                record->lookup.error = message;
                cancellable->cancel();
                loop->quit();
            }
            return false;
        },
        static_cast<unsigned int>(timeout.count()));

    if (!record->done) {
        loop->run();
    }
    timer.disconnect();
    return record->lookup;
}

PasswordLookup PasswordService::find_password_blocking(const std::string& id,
                                                       PasswordServiceKeyType type) {
    Attributes attributes = make_attributes(id, type);
    GError* error = nullptr;
    gchar* secret = secret_password_lookupv_sync(schema(), attributes.get(), nullptr, &error);
    PasswordLookup lookup;
    if (error) {
        lookup.status = PasswordLookup::FAILED;
        lookup.error = std::string("Unable to read the secret from the keyring: ") + error->message;
        g_error_free(error);
    } else if (secret) {
        lookup.status = PasswordLookup::FOUND;
        lookup.text = secret;
    }
    secret_password_free(secret);
    return lookup;
}

std::string PasswordService::get_password_sync(const std::string& id,
                                               PasswordServiceKeyType type) {
    PasswordLookup lookup = find_password_sync(id, type);
    if (lookup.status == PasswordLookup::FAILED) {
        Logger::log_debug("Error: %s", lookup.error.c_str());
    }
    return lookup.text;
}

std::string PasswordService::lookup_password_blocking(const std::string& id,
                                                      PasswordServiceKeyType type) {
    PasswordLookup lookup = find_password_blocking(id, type);
    if (lookup.status == PasswordLookup::FAILED) {
        Logger::log_debug("Error: %s", lookup.error.c_str());
    }
    return lookup.text;
}

} // namespace Ostrel::Services
