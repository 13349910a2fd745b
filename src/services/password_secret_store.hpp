#pragma once

#include "models/connection_secret_store.hpp"
#include "services/password_service.hpp"

#include <memory>

namespace Ostrel::Services {

// The connections' secrets in the desktop keyring: ConnectionSecretStore
// carried out by a PasswordService. The connection's item types are the
// password service's key types of the same number.
class PasswordSecretStore : public Models::ConnectionSecretStore {
public:
    explicit PasswordSecretStore(std::shared_ptr<PasswordService> service);

    void store_secret_async(const std::string& id, int key_type, const std::string& secret,
                            Done done) override;
    void clear_secret_async(const std::string& id, int key_type, Done done) override;
    void clear_all_secrets_async(const std::string& id) override;
    std::string lookup_secret_blocking(const std::string& id, int key_type) override;

    const std::shared_ptr<PasswordService>& get_service() const { return service_; }

private:
    std::shared_ptr<PasswordService> service_;
};

} // namespace Ostrel::Services
