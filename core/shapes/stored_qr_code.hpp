#pragma once
// The settings a QR code on a sheet is built from, kept by the drawing under
// the vector-group id that the code's shapes share.

#include <array>
#include <string>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core::qr_code {

// Which payload is encoded.
enum class QrStoredKind : unsigned char { Text, Wifi };

enum class WifiAuthType : unsigned char { Wpa, Wep, NoPassword };

// The QR standard's error-correction levels L, M, Q and H.
enum class QrEcLevel : unsigned char { Low, Medium, Quartile, High };

// Both payload sets are kept whatever the kind; the kind decides which one is
// encoded. `total_size_mm` is the side of the square the dark modules span,
// a drawing length like `center_x` and `center_y`.
struct StoredQrCode {
  QrStoredKind kind = QrStoredKind::Text;
  std::string payload;
  std::string wifi_ssid;
  std::string wifi_password;
  WifiAuthType wifi_auth = WifiAuthType::Wpa;
  bool wifi_hidden = false;
  QrEcLevel ecc = QrEcLevel::Medium;
  float total_size_mm = 0.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;

  bool operator==(const StoredQrCode&) const = default;
};

}  // namespace core::qr_code

template <>
struct core_types::json::EnumNames<core::qr_code::QrStoredKind> {
  static constexpr std::array<std::string_view, 2> names{"Text", "Wifi"};
};

template <>
struct core_types::json::EnumNames<core::qr_code::WifiAuthType> {
  static constexpr std::array<std::string_view, 3> names{"Wpa", "Wep", "NoPassword"};
};

template <>
struct core_types::json::EnumNames<core::qr_code::QrEcLevel> {
  static constexpr std::array<std::string_view, 4> names{"Low", "Medium", "Quartile", "High"};
};

template <>
struct core_types::json::Record<core::qr_code::StoredQrCode> {
  static constexpr std::string_view name = "StoredQrCode";
  static auto fields() {
    using core::qr_code::StoredQrCode;
    using core_types::json::field;
    return std::make_tuple(field("kind", &StoredQrCode::kind), field("payload", &StoredQrCode::payload),
                           field("wifi_ssid", &StoredQrCode::wifi_ssid),
                           field("wifi_password", &StoredQrCode::wifi_password),
                           field("wifi_auth", &StoredQrCode::wifi_auth),
                           field("wifi_hidden", &StoredQrCode::wifi_hidden), field("ecc", &StoredQrCode::ecc),
                           field("total_size_mm", &StoredQrCode::total_size_mm).or_default(),
                           field("center_x", &StoredQrCode::center_x).or_default(),
                           field("center_y", &StoredQrCode::center_y).or_default());
  }
};
