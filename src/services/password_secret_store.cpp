#include "services/password_secret_store.hpp"

#include "logger.hpp"

#include <glibmm/error.h>

namespace Ostrel::Services {

namespace {

// Runs `finish` on the result and hands its outcome to `done`.
template <typename Finish>
Gio::SlotAsyncReady finishing(std::shared_ptr<PasswordService> service, Finish finish,
                              Models::ConnectionSecretStore::Done done)
{
    return [service, finish, done](Glib::RefPtr<Gio::AsyncResult>& result) {
        std::optional<std::string> error;
        try {
            finish(*service, result);
        } catch (const Glib::Error& e) {
            error = e.what().raw();
        }
        if (done)
            done(error);
    };
}

} // namespace

PasswordSecretStore::PasswordSecretStore(std::shared_ptr<PasswordService> service)
    : service_(service ? std::move(service) : std::make_shared<PasswordService>())
{
}

void PasswordSecretStore::store_secret_async(const std::string& id, int key_type,
                                             const std::string& secret, Done done)
{
    service_->store_password_async(
        id, static_cast<PasswordServiceKeyType>(key_type), secret,
        finishing(service_,
                  [](PasswordService& s, const Glib::RefPtr<Gio::AsyncResult>& r) { s.store_password_finish(r); },
                  std::move(done)));
}

void PasswordSecretStore::clear_secret_async(const std::string& id, int key_type, Done done)
{
    service_->clear_secret_async(
        id, static_cast<PasswordServiceKeyType>(key_type),
        finishing(service_,
                  [](PasswordService& s, const Glib::RefPtr<Gio::AsyncResult>& r) { s.clear_secret_finish(r); },
                  std::move(done)));
}

void PasswordSecretStore::clear_all_secrets_async(const std::string& id)
{
    service_->clear_password_async(
        id, finishing(service_,
                      [](PasswordService& s, const Glib::RefPtr<Gio::AsyncResult>& r) { s.clear_password_finish(r); },
                      [id](const std::optional<std::string>& error) {
                          if (error)
                              Logger::log_error("Unable to clear the secrets of %s: %s", id.c_str(),
                                                error->c_str());
                      }));
}

std::string PasswordSecretStore::lookup_secret_blocking(const std::string& id, int key_type)
{
    return service_->lookup_password_blocking(id, static_cast<PasswordServiceKeyType>(key_type));
}

} // namespace Ostrel::Services
