#pragma once
// The program's settings in the user's registry: "Volume" and "Speed" (read when the main
// view is created, written when it is destroyed), "KeepPictureShape" (written when the view's
// menu changes it), the rear-camera offset "RearCamSync" and the skin's base colour "clrBase".
#include <cstdint>
#include <string_view>

namespace kavrin {

inline constexpr char kSettingKey[] = "Software\\Ardentia\\Setting";
inline constexpr char kConfKey[] = "SOFTWARE\\Ardentia\\conf";
// The framework-style profile storage: registry key "Ardentia", profile "Kavrin".
inline constexpr char kProfileKey[] = "Software\\Ardentia\\Kavrin";
inline constexpr char kSystemColorSection[] = "Settings\\SystemColor";

inline constexpr std::int32_t kDefaultVolume = 64;
// 1: the pictures keep their shape between black bars; 0 (the default): they fill the panes.
inline constexpr char kKeepPictureShapeSetting[] = "KeepPictureShape";
inline constexpr std::int32_t kDefaultSpeed = 3;
// clrBase defaults to the colour with hue 217, luminance 105, saturation 200 on the 0..240
// scale; the skin's colour helpers turn that into RGB.
inline constexpr int kClrBaseDefaultHue = 217;
inline constexpr int kClrBaseDefaultLuminance = 105;
inline constexpr int kClrBaseDefaultSaturation = 200;

// A value of "Software\Ardentia\Setting": up to four bytes of any type as a little-endian
// integer; a missing value, a longer one or an unusable store gives `fallback`.
std::int32_t ReadSetting(std::string_view name, std::int32_t fallback);
// Stores `value` as a 32-bit integer; 1 when stored, else 0.
int WriteSetting(std::string_view name, std::int32_t value);
// "RearCamSync" of "SOFTWARE\Ardentia\conf", seconds added to a rear time stamp to find the
// matching front one: the leading decimal number of the value's text (up to 256 bytes, any
// type), always with '.' as the decimal separator whatever the locale; 0.0 when there is none.
double ReadRearCamSync();
// Stores the offset as the text ReadRearCamSync reads back ("0.3", "-1.5"); 1 when stored.
int WriteRearCamSync(double seconds);
// The leading decimal number of `text` as ReadRearCamSync reads it (spaces skipped, stops at
// the first character that cannot continue the number; no number or no finite value: 0.0).
double ParseLeadingDecimal(std::string_view text);

// An integer of the profile storage (section below kProfileKey), read like ReadSetting.
std::uint32_t GetProfileInt(std::string_view section, std::string_view entry,
                            std::uint32_t fallback);
// "clrBase" of section "Settings\SystemColor" as 0x00BBGGRR, or `fallback`.
std::uint32_t ReadClrBase(std::uint32_t fallback);

}  // namespace kavrin
