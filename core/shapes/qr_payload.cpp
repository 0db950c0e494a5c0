/*
 * Turns a stored QR code into the text it encodes and into a short title for lists. The title is
 * built from the resolved text, so a record that cannot be resolved falls back to a plain name.
 * Lengths are counted in UTF-8 characters, by a small decoder that steps over malformed bytes one
 * at a time.
 */
#include "core/shapes/qr_payload.hpp"

#include <optional>
#include <variant>

#include "core_types/blank_text.hpp"

namespace core::qr_code {
namespace {

struct Decoded {
  char32_t value = 0;
  std::size_t length = 0;
};

// The scalar value starting at `at`, or none when no well-formed sequence
// starts there.
std::optional<Decoded> decode_at(std::string_view text, std::size_t at) {
  // The caller must keep `at` below the size. The cast matters because a signed char would turn
  // bytes from 0x80 up into negative values. The high bits of the first byte choose the length,
  // and later bytes add six bits each: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  const auto b0 = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t value = 0;
  if (b0 < 0x80) return Decoded{b0, 1};
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    value = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    value = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    value = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  // Checked before the loop so that a sequence cut off by the end of the text is never read past
  // it.
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (b & 0x3F);
  }
  return Decoded{value, length};
}

}  // namespace

std::string_view trim_white_space(std::string_view text) { return core_types::blank_text::trim(text); }

std::size_t count_scalar_values(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    auto d = decode_at(text, at);
    // A step of at least one byte keeps the loop moving on malformed text.
    at += d ? d->length : 1;
  }
  return count;
}

std::string escape_wifi_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is fine for UTF-8, since bytes of multi-byte characters are 0x80 or above
  // and cannot match these ASCII signs.
  for (char c : text) {
    if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

core_types::Result<std::string> format_wifi_qr_payload(std::string_view ssid, std::string_view password,
                                                       WifiAuthType auth, bool hidden) {
  using R = core_types::Result<std::string>;
  const std::string_view name = trim_white_space(ssid);
  if (name.empty()) return R::fail("WiFi network name (SSID) is required.");
  const bool secured = auth != WifiAuthType::NoPassword;
  if (secured && password.empty()) return R::fail("Password is required for secured WiFi networks.");
  std::string out = "WIFI:T:";
  out += auth == WifiAuthType::Wpa ? "WPA" : auth == WifiAuthType::Wep ? "WEP" : "nopass";
  out += ";S:";
  out += escape_wifi_field(name);
  out += ';';
  if (secured) {
    out += "P:";
    out += escape_wifi_field(password);
    out += ';';
  }
  if (hidden) out += "H:true;";
  // Closes the whole text after the last field's own semicolon, hence the double ";;" at the end.
  out += ';';
  return out;
}

core_types::Result<std::string> resolved_payload(const StoredQrCode& code) {
  if (code.kind == QrStoredKind::Wifi) {
    return format_wifi_qr_payload(code.wifi_ssid, code.wifi_password, code.wifi_auth, code.wifi_hidden);
  }
  // Trimming only decides whether the payload is blank; the text is returned with its spaces.
  if (trim_white_space(code.payload).empty()) {
    return core_types::Result<std::string>::fail("Enter text or a URL for the QR code.");
  }
  return code.payload;
}

std::string list_title(const StoredQrCode& code) {
  auto payload = resolved_payload(code);
  if (!payload) return "QR Code";
  const std::string_view t = trim_white_space(payload.value());
  constexpr std::size_t kLimit = 32;
  std::string out = "QR Code: ";
  if (count_scalar_values(t) <= kLimit) {
    out += t;
    return out;
  }
  std::size_t at = 0;
  // More than 32 characters were counted, so `at` stays inside the text at each step, and the cut
  // never splits a character.
  for (std::size_t n = 0; n < kLimit; ++n) {
    auto d = decode_at(t, at);
    at += d ? d->length : 1;
  }
  out += t.substr(0, at);
  out += "\u2026";
  return out;
}

bool is_qr_code_shape(const core::drawing::Shape& shape,
                      const std::unordered_map<std::uint32_t, StoredQrCode>& qr_code_groups) {
  // The order matters: the group id is dereferenced only once it is known to be set.
  return std::holds_alternative<core::drawing::Region>(shape.geometry) && shape.vector_group_id &&
         qr_code_groups.contains(*shape.vector_group_id);
}

}  // namespace core::qr_code
