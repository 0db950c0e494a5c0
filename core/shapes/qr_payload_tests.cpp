/*
 * Checks the Wi-Fi joining text, payload resolution, list titles and the QR shape test against
 * exact expected results. Two builders fill stored records for the text and Wi-Fi kinds, and the
 * tests for payloads and titles go through them, while the formatter is also called directly with
 * its separate arguments.
 */
#include "core/shapes/qr_payload.hpp"

#include <gtest/gtest.h>

namespace core::qr_code {
namespace qr_payload_tests {

StoredQrCode text_code(std::string payload) {
  StoredQrCode code;
  code.kind = QrStoredKind::Text;
  code.payload = std::move(payload);
  return code;
}

StoredQrCode wifi_code(std::string ssid, std::string password, WifiAuthType auth, bool hidden = false) {
  StoredQrCode code;
  code.kind = QrStoredKind::Wifi;
  // A payload that must not show up in any result: for the Wi-Fi kind the text is built from the
  // other fields alone.
  code.payload = "ignored";
  code.wifi_ssid = std::move(ssid);
  code.wifi_password = std::move(password);
  code.wifi_auth = auth;
  code.wifi_hidden = hidden;
  return code;
}

TEST(WifiPayload, JoiningTexts) {
  struct Case {
    const char* ssid;
    const char* password;
    WifiAuthType auth;
    bool hidden;
    const char* expected;
  };
  // The rows show that an open network drops a password it was given, that the name is trimmed
  // while the password keeps its spaces, and that a password of blanks counts as present. Escaping
  // applies to both fields.
  const Case cases[] = {
      {"Cafe", "", WifiAuthType::NoPassword, false, "WIFI:T:nopass;S:Cafe;;"},
      {"Cafe", "", WifiAuthType::NoPassword, true, "WIFI:T:nopass;S:Cafe;H:true;;"},
      {"Cafe", "secret", WifiAuthType::NoPassword, false, "WIFI:T:nopass;S:Cafe;;"},
      {"a;b", "", WifiAuthType::NoPassword, false, "WIFI:T:nopass;S:a\\;b;;"},
      {"  Home  ", "p;w", WifiAuthType::Wpa, false, "WIFI:T:WPA;S:Home;P:p\\;w;;"},
      {"x\\y:z,\"", "   ", WifiAuthType::Wep, true, "WIFI:T:WEP;S:x\\\\y\\:z\\,\\\";P:   ;H:true;;"},
      {"Caf\xC3\xA9", " pw ", WifiAuthType::Wpa, false, "WIFI:T:WPA;S:Caf\xC3\xA9;P: pw ;;"},
  };
  for (const auto& c : cases) {
    auto r = format_wifi_qr_payload(c.ssid, c.password, c.auth, c.hidden);
    ASSERT_TRUE(r.ok()) << c.ssid << ": " << r.message();
    EXPECT_EQ(r.value(), c.expected);
  }
}

TEST(WifiPayload, Errors) {
  EXPECT_EQ(format_wifi_qr_payload("  \t", "pw", WifiAuthType::Wpa, false).message(),
            "WiFi network name (SSID) is required.");
  // The name is checked before the password.
  EXPECT_EQ(format_wifi_qr_payload("", "", WifiAuthType::Wep, false).message(),
            "WiFi network name (SSID) is required.");
  EXPECT_EQ(format_wifi_qr_payload("Home", "", WifiAuthType::Wpa, false).message(),
            "Password is required for secured WiFi networks.");
  EXPECT_EQ(format_wifi_qr_payload("Home", "", WifiAuthType::Wep, false).message(),
            "Password is required for secured WiFi networks.");
}

TEST(ResolvedPayload, TextIsKeptUntrimmedAndMustHoldMoreThanWhiteSpace) {
  EXPECT_EQ(resolved_payload(text_code("  hi there ")).value(), "  hi there ");
  // The last entry is U+3000, the ideographic space, in UTF-8, so blank means more than ASCII
  // white space.
  for (const char* blank : {"", "   ", "\t\n", "\xE3\x80\x80"}) {
    auto r = resolved_payload(text_code(blank));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "Enter text or a URL for the QR code.");
    EXPECT_EQ(list_title(text_code(blank)), "QR Code");
  }
  EXPECT_EQ(resolved_payload(wifi_code("Cafe", "", WifiAuthType::NoPassword)).value(), "WIFI:T:nopass;S:Cafe;;");
  EXPECT_EQ(resolved_payload(wifi_code("Cafe", "", WifiAuthType::Wpa)).message(),
            "Password is required for secured WiFi networks.");
}

TEST(ListTitle, CutsAfterThirtyTwoCharacters) {
  // Exactly at the limit nothing is cut and no ellipsis is added; one more character brings it in.
  const std::string exactly32(32, 'a');
  EXPECT_EQ(list_title(text_code(exactly32)), "QR Code: " + exactly32);
  EXPECT_EQ(list_title(text_code(exactly32 + "b")), "QR Code: " + exactly32 + "\u2026");
  EXPECT_EQ(list_title(text_code("  padded  ")), "QR Code: padded");
  // Characters outside ASCII count one each.
  std::string accents;
  // Each character takes two bytes, so 32 of them are 64 bytes. A limit counted in bytes would cut
  // this title in half.
  for (int i = 0; i < 32; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(list_title(text_code(accents)), "QR Code: " + accents);
  EXPECT_EQ(list_title(text_code(accents + "\xC3\xA9")), "QR Code: " + accents + "\u2026");
  // The title shows the joining text: "WIFI:T:WPA;" is 11 characters, "S:HomeNetwork;" is 14 and
  // "P:secre" is 7, which makes 32.
  EXPECT_EQ(list_title(wifi_code("HomeNetwork", "secret", WifiAuthType::Wpa)),
            "QR Code: WIFI:T:WPA;S:HomeNetwork;P:secre\u2026");
}

TEST(IsQrCodeShape, NeedsRegionGroupAndRecord) {
  // Only group 7 has a record. The region is tried with no group, then with the unknown group 8,
  // then with 7; the square has the right group but the wrong geometry.
  std::unordered_map<std::uint32_t, StoredQrCode> groups{{7, text_code("x")}};
  core::drawing::Shape region("QR", 0, core::drawing::Region{});
  EXPECT_FALSE(is_qr_code_shape(region, groups));
  region.vector_group_id = 8;
  EXPECT_FALSE(is_qr_code_shape(region, groups));
  region.vector_group_id = 7;
  EXPECT_TRUE(is_qr_code_shape(region, groups));
  core::drawing::Shape square("Sq", 0, core::drawing::Square{});
  square.vector_group_id = 7;
  EXPECT_FALSE(is_qr_code_shape(square, groups));
}

}  // namespace qr_payload_tests
}  // namespace core::qr_code
