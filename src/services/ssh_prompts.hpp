#pragma once

#include <optional>
#include <string>

namespace Ostrel::Services {

// The host-key question put to the user while a tunnel signs in.
struct HostKeyQuestion {
    // The text shown under the title (the known-hosts state and the key's
    // fingerprint).
    std::string message;
    // SHA-256 fingerprint of the key shown, "SHA256:..."; empty when the key
    // could not be read.
    std::string fingerprint;
    // The server presents another key than the one recorded for it: the
    // answer that needs no deliberate choice must be the refusal.
    bool changed = false;
};

// Asks the user whether to trust an SSH server's host key. Implemented by the
// user interface; every call comes on the main loop thread and may run a
// nested main loop (a modal dialog).
class HostKeyPrompter {
public:
    virtual ~HostKeyPrompter() = default;

    // True when the user accepts the key and wants it recorded.
    virtual bool confirm_host_key(const HostKeyQuestion& question) = 0;

    // Tells the user that the accepted key could not be written to the
    // known-hosts file; must not wait for an answer.
    virtual void warn_known_hosts_not_written() = 0;
};

// Asks the user for the passphrase of an SSH private key. Implemented by the
// user interface; called on the main loop thread.
class PassphrasePrompter {
public:
    virtual ~PassphrasePrompter() = default;

    // The entered text (possibly empty), or nothing when the user cancelled.
    // `is_retry`: a passphrase was tried already and did not open the key.
    virtual std::optional<std::string> ask_key_passphrase(bool is_retry) = 0;
};

} // namespace Ostrel::Services
