#pragma once
// The text a stored QR code encodes, the Wi-Fi joining text, the title a QR
// shape is listed under, and the test that tells QR shapes from other
// regions.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core_types/result.hpp"

namespace core::qr_code {

// `text` without leading and trailing white space (the blanks of
// core_types/blank_text.hpp).
std::string_view trim_white_space(std::string_view text);

// The number of Unicode scalar values of UTF-8 text (a byte that does not
// start a sequence counts as one).
std::size_t count_scalar_values(std::string_view text);

// `text` with a backslash put before every backslash, semicolon, comma,
// colon and double quote.
std::string escape_wifi_field(std::string_view text);

// "WIFI:T:<WPA|WEP|nopass>;S:<name>;[P:<password>;][H:true;];". The name is
// trimmed and required; a password (never trimmed) is required for WPA and
// WEP and left out for open networks.
core_types::Result<std::string> format_wifi_qr_payload(std::string_view ssid, std::string_view password,
                                                       WifiAuthType auth, bool hidden);

// The exact text to encode: the Wi-Fi joining text, or the payload unchanged
// (it must hold more than white space).
core_types::Result<std::string> resolved_payload(const StoredQrCode& code);

// "QR Code: " and the trimmed payload, cut after 32 characters with "…";
// "QR Code" when the payload cannot be resolved.
std::string list_title(const StoredQrCode& code);

// A region shape whose vector group holds a QR record.
bool is_qr_code_shape(const core::drawing::Shape& shape,
                      const std::unordered_map<std::uint32_t, StoredQrCode>& qr_code_groups);

}  // namespace core::qr_code
