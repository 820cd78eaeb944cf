#pragma once
// The default text form of values in log lines and console diagnostics.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "clocks/local_date_time.hpp"
#include "e/result.hpp"
#include "text/secret.hpp"

namespace logging {

namespace detail {

void AppendInteger(std::string& out, std::int64_t n);
void AppendUnsigned(std::string& out, std::uint64_t n);
// Shortest form that reads back the same; "NaN", "+Inf", "-Inf" for the others.
void AppendDouble(std::string& out, double x);
// By the JSON writer; a value it cannot write (NaN) falls back to a plain dump with null for it.
void AppendJson(std::string& out, const nlohmann::json& v);
void AppendJson(std::string& out, const nlohmann::ordered_json& v);
void AppendDateTime(std::string& out, const clocks::LocalDateTime& t);

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <>
inline constexpr bool kIsOptional<e::Status> = true;

template <class T>
inline constexpr bool kIsVariant = false;
template <class... Ts>
inline constexpr bool kIsVariant<std::variant<Ts...>> = true;

template <class T>
concept MapLike = std::ranges::range<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
};

template <class T>
concept Streamable = requires(std::ostream& os, const T& v) {
  os << v;
};

template <class T>
inline constexpr bool kIsJson = std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>;

}  // namespace detail

// Appends the text form of a value:
// - texts as they are (no quotes), a char as itself, a null char pointer as "<nil>";
// - bool as true/false, integers in decimal, doubles in their shortest form;
// - e::Error by its message; none (std::monostate, std::nullopt, nullptr, an empty optional) as
//   "<nil>"; an optional or a variant as the value it holds;
// - maps as "map[k:v k2:v2]" in ascending key order, other ranges as "[a b]";
// - nlohmann::json values by the JSON writer; a date-time as RFC 3339; a text::Secret as "***";
// - anything else with an operator<< by that.
template <class T>
void AppendText(std::string& out, const T& v) {
  using D = std::remove_cvref_t<T>;
  if constexpr (detail::kIsJson<D>) {
    detail::AppendJson(out, v);
  } else if constexpr (std::is_same_v<D, std::filesystem::path>) {
    out += v.string();
  } else if constexpr (std::is_same_v<D, char>) {
    out += v;
  } else if constexpr (std::is_same_v<D, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<D, std::monostate> || std::is_same_v<D, std::nullopt_t> ||
                       std::is_same_v<D, std::nullptr_t>) {
    out += "<nil>";
  } else if constexpr (std::is_pointer_v<D> && std::is_convertible_v<const D&, std::string_view>) {
    out += v ? std::string_view(v) : std::string_view("<nil>");
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    out += std::string_view(v);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    detail::AppendInteger(out, v);
  } else if constexpr (std::is_integral_v<D>) {
    detail::AppendUnsigned(out, v);
  } else if constexpr (std::is_floating_point_v<D>) {
    detail::AppendDouble(out, static_cast<double>(v));
  } else if constexpr (std::is_same_v<D, e::Error>) {
    out += v.message;
  } else if constexpr (std::is_same_v<D, clocks::LocalDateTime>) {
    detail::AppendDateTime(out, v);
  } else if constexpr (std::is_same_v<D, text::Secret>) {
    out += "***";
  } else if constexpr (detail::kIsOptional<D>) {
    if (v)
      AppendText(out, *v);
    else
      out += "<nil>";
  } else if constexpr (detail::kIsVariant<D>) {
    std::visit([&out](const auto& x) { AppendText(out, x); }, v);
  } else if constexpr (detail::MapLike<D>) {
    std::vector<const typename D::value_type*> entries;
    entries.reserve(v.size());
    for (const auto& entry : v) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    out += "map[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i) out += ' ';
      AppendText(out, entries[i]->first);
      out += ':';
      AppendText(out, entries[i]->second);
    }
    out += ']';
  } else if constexpr (std::ranges::range<D>) {
    out += '[';
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ' ';
      first = false;
      AppendText(out, item);
    }
    out += ']';
  } else if constexpr (detail::Streamable<D>) {
    std::ostringstream os;
    os << v;
    out += os.str();
  } else {
    static_assert(sizeof(D) == 0, "logging::Text: no text form for this type");
  }
}

template <class T>
std::string Text(const T& v) {
  std::string out;
  AppendText(out, v);
  return out;
}

// The arguments' text forms separated by one blank.
template <class... Ts>
std::string TextList(const Ts&... args) {
  std::string out;
  bool first = true;
  ((out += first ? "" : " ", first = false, AppendText(out, args)), ...);
  return out;
}

}  // namespace logging
