#pragma once
// Checked formatting of texts that come from data files (the string table): a text is used as a
// printf format only when its conversions are exactly the kinds of the values given.
#include <cstdio>
#include <string>
#include <type_traits>

namespace textformat {

// The conversion kinds of a text: 'i' integer, 'f' floating, 's' text, in order. False when the
// text holds a conversion that is never allowed (%n, *, $, length modifiers, unknown letters) or
// a width or precision above 255.
bool conversionKinds(const std::string& text, std::string* kinds);

template <class T>
constexpr char kindOf() {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    static_assert(!std::is_same_v<U, bool>, "pass an int, not a bool");
    return '?';
  } else if constexpr (std::is_integral_v<U>) {
    static_assert(sizeof(U) <= sizeof(int), "only int-sized integers can be formatted");
    return 'i';
  } else if constexpr (std::is_floating_point_v<U>) {
    return 'f';
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*> ||
                       std::is_same_v<U, std::string>) {
    return 's';
  } else {
    static_assert(std::is_integral_v<U>, "unsupported value kind");
    return '?';
  }
}

template <class T>
auto passable(const T& v) {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, std::string>) {
    return v.c_str();
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    return v ? v : "";
  } else if constexpr (std::is_integral_v<U>) {
    return static_cast<int>(v);
  } else {
    return static_cast<double>(v);
  }
}

std::string marked(const std::string& key);

template <class... Args>
std::string format(const std::string& key, const std::string& text, const Args&... args) {
  const std::string expected{kindOf<Args>()...};
  std::string kinds;
  if (!conversionKinds(text, &kinds) || kinds != expected) return marked(key);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  const int n = snprintf(nullptr, 0, text.c_str(), passable(args)...);
  if (n < 0) return marked(key);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  snprintf(&out[0], out.size(), text.c_str(), passable(args)...);
#pragma GCC diagnostic pop
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace textformat
