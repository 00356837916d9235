#pragma once

#include <variant>

namespace platform {

// A number object as carried in a timer's user information: a float or a boolean.
class Number {
public:
    Number(float f) : v_(f) {}
    Number(double d) : v_(static_cast<float>(d)) {}
    Number(int i) : v_(static_cast<float>(i)) {}
    Number(bool b) : v_(b) {}
    float floatValue() const { return std::holds_alternative<float>(v_) ? std::get<float>(v_) : (std::get<bool>(v_) ? 1.f : 0.f); }
    bool boolValue() const { return std::holds_alternative<bool>(v_) ? std::get<bool>(v_) : std::get<float>(v_) != 0.f; }
    bool isBool() const { return std::holds_alternative<bool>(v_); }

private:
    std::variant<float, bool> v_;
};

}  // namespace platform
