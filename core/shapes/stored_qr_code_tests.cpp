/*
 * Checks the stored JSON form of StoredQrCode in both directions. A sample record is written to a
 * generic document, compared as compact text and read back through the value path. Literal texts
 * then go through the text path, in array and object form, to fix which values may be left out and
 * which errors stop a read.
 */
#include "core/shapes/stored_qr_code.hpp"

#include <gtest/gtest.h>

#include "core_types/json/record.hpp"

namespace core::qr_code {
namespace stored_qr_code_tests {

namespace json = core_types::json;

// The three numbers differ from each other, so a mix-up between size and centre shows in the
// written text.
StoredQrCode wifi_code() {
  return StoredQrCode{QrStoredKind::Wifi, "https://example.com", "Home", "s3cret;", WifiAuthType::Wep, true,
                      QrEcLevel::Quartile, 25.5f, 10.0f, -4.0f};
}

TEST(StoredQrCode, WritesTenKeysInOrder) {
  auto v = json::to_value(wifi_code());
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(json::to_compact_string(v.value()),
            R"({"kind":"Wifi","payload":"https://example.com","wifi_ssid":"Home","wifi_password":"s3cret;",)"
            R"("wifi_auth":"Wep","wifi_hidden":true,"ecc":"Quartile","total_size_mm":25.5,"center_x":10.0,)"
            R"("center_y":-4.0})");
  auto back = json::from_value<StoredQrCode>(v.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), wifi_code());
}

TEST(StoredQrCode, ReadsArraysOfSevenToTenValues) {
  // The array stops after the error-correction level; the size and the centre take their default
  // of 0. The level is given as a one-key object holding null, which reads like the bare name.
  auto seven = json::from_text<StoredQrCode>(R"(["Text", "hi", "", "", "Wpa", false, {"High": null}])");
  ASSERT_TRUE(seven.ok()) << seven.message();
  EXPECT_EQ(seven.value(), (StoredQrCode{QrStoredKind::Text, "hi", "", "", WifiAuthType::Wpa, false,
                                         QrEcLevel::High, 0.0f, 0.0f, 0.0f}));
  auto ten = json::from_text<StoredQrCode>(R"(["Text", "hi", "", "", "NoPassword", false, "Low", 3, 4, 5])");
  ASSERT_TRUE(ten.ok()) << ten.message();
  EXPECT_EQ(ten.value().center_y, 5.0f);

  // Six values end before `ecc`, which has no default; eleven are one more than the record has
  // fields.
  EXPECT_FALSE(json::from_text<StoredQrCode>(R"(["Text", "hi", "", "", "Wpa", false])").ok());
  EXPECT_FALSE(json::from_text<StoredQrCode>(R"(["Text", "hi", "", "", "Wpa", false, "Low", 1, 2, 3, 4])").ok());
}

TEST(StoredQrCode, RefusesMissingAndMisspelledValues) {
  const char* object_without_ecc =
      R"({"kind": "Text", "payload": "a", "wifi_ssid": "", "wifi_password": "", "wifi_auth": "Wpa",
          "wifi_hidden": false})";
  auto missing = json::from_text<StoredQrCode>(object_without_ecc);
  ASSERT_FALSE(missing.ok());
  // rfind from position 0 tests for a prefix, because the text path adds the line and column after
  // the message.
  EXPECT_EQ(missing.message().rfind("missing field `ecc`", 0), 0u) << missing.message();

  auto lower = json::from_text<StoredQrCode>(
      R"({"kind": "Text", "payload": "a", "wifi_ssid": "", "wifi_password": "", "wifi_auth": "Wpa",
          "wifi_hidden": false, "ecc": "low"})");
  ASSERT_FALSE(lower.ok());
  EXPECT_EQ(lower.message().rfind("unknown variant `low`", 0), 0u) << lower.message();
}

}  // namespace stored_qr_code_tests
}  // namespace core::qr_code
