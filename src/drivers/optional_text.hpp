#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace Ostrel {

// An optional text that costs one pointer while it is absent: for members
// of values kept by the million (rows) that are almost always empty. It
// reads and compares like std::optional<std::string>.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {}
    OptionalText(const char* text) : OptionalText(std::string(text)) {}
    OptionalText(const std::optional<std::string>& text)
    {
        if (text)
            text_ = std::make_unique<std::string>(*text);
    }
    OptionalText(const OptionalText& other) : OptionalText(other.get()) {}
    OptionalText(OptionalText&&) noexcept = default;
    OptionalText& operator=(const OptionalText& other)
    {
        if (this != &other)
            text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
        return *this;
    }
    OptionalText& operator=(OptionalText&&) noexcept = default;

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *text_; }
    std::string& operator*() { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    std::string* operator->() { return text_.get(); }
    const std::string& value() const
    {
        if (!text_)
            throw std::bad_optional_access();
        return *text_;
    }
    void reset() { text_.reset(); }
    std::optional<std::string> get() const { return text_ ? std::optional<std::string>(*text_) : std::nullopt; }
    operator std::optional<std::string>() const { return get(); }

    friend bool operator==(const OptionalText& a, const OptionalText& b)
    {
        if (!a.text_ || !b.text_)
            return !a.text_ && !b.text_;
        return *a.text_ == *b.text_;
    }
    friend std::ostream& operator<<(std::ostream& out, const OptionalText& text)
    {
        return text ? out << '"' << *text << '"' : out << "(absent)";
    }

private:
    std::unique_ptr<std::string> text_;
};

} // namespace Ostrel
