/*
 * Names the numeric ids, grouped by window, under which components are found in the parsed skin
 * description. The values have to equal the hexadecimal `id` attributes of the XML, because
 * lookups compare them exactly. An id that the description lacks gives empty bitmaps and an empty
 * rectangle, not an error.
 */
#pragma once
// Component ids of the skin description that the windows ask the skin storage for.
#include <cstdint>

namespace kavrin::skin_id {

// Main window.
constexpr std::uint32_t kMainWindow = 0x1000001E, kFrontPane = 0x1000001B, kRearPane = 0x1000001C;
// Constants at namespace scope are local to each source file that includes them, so this header
// can be included widely without duplicate definitions.
constexpr std::uint32_t kTitleBar = 0x10000036, kClose = 0x10000002, kMinimise = 0x10000003,
                        kAbout = 0x100000D5;
// Lookups search the component kinds one after another, so an id should belong to one kind;
// otherwise the search order decides which record is found.
constexpr std::uint32_t kLeftBorder = 0x10000017, kDivider = 0x10000018, kRightBorder = 0x10000019,
                        kBottomPanel = 0x1000001A;
// The order here is not numeric: kPause is 0x10000011 yet stands between kPlay, 0x1000000C, and
// kStop, 0x1000000D. Name the ids one by one instead of looping over a range.
constexpr std::uint32_t kPrevious = 0x1000000B, kPlay = 0x1000000C, kPause = 0x10000011,
                        kStop = 0x1000000D, kStep = 0x1000000E, kNext = 0x1000000F,
                        kCapture = 0x10000010, kDefog = 0x10000013, kMap = 0x10000012,
                        kSensor = 0x10000014, kPlaylist = 0x10000008;
// The full-screen bar has ids of its own for the same kind of control, such as kBarKmh 0x1000002C
// beside kKmh 0x1000002A, so the two are not interchangeable.
constexpr std::uint32_t kVolumeSpeedBox = 0x1000000A, kVolume = 0x10000005, kSpeed = 0x10000009,
                        kPosition = 0x10000015, kSpeedValue = 0x1000005D, kKmh = 0x1000002A,
                        kMph = 0x1000002B, kSpeedFactor = 0x10000029;

// Full-screen control bar; every rectangle is relative to kBar.
constexpr std::uint32_t kBar = 0x10000001, kBarPrevious = 0x10000040, kBarPlay = 0x10000041,
                        kBarPause = 0x10000042, kBarStop = 0x10000043, kBarStep = 0x10000044,
                        kBarNext = 0x10000045, kBarCapture = 0x10000046, kBarDefog = 0x10000047,
                        kBarPosition = 0x10000048, kBarVolume = 0x10000049, kBarSpeed = 0x1000004A,
                        kBarSpeedValue = 0x1000005E, kBarKmh = 0x1000002C, kBarMph = 0x1000002D,
                        kBarSpeedFactor = 0x1000004B;

// Sensor window; the plot area and captions are measured from the graph's top-left.
constexpr std::uint32_t kSensorWindow = 0x10000021, kSensorGraph = 0x1000001F,
                        kSensorPlot = 0x10000020, kSensorCaptionX = 0x10000030,
                        kSensorCaptionY = 0x10000031, kSensorCaptionZ = 0x10000032,
                        kSensorClose = 0x10000007;

// Map frame.
constexpr std::uint32_t kMapFrame = 0x10000027, kMapArea = 0x10000028, kMapTop = 0x10000022,
                        kMapLeft = 0x10000023, kMapRight = 0x10000024, kMapBottom = 0x10000025,
                        kMapClose = 0x10000026;

// Playlist.
constexpr std::uint32_t kPlaylistWindow = 0x100000CD, kPlaylistList = 0x10000006,
                        kPlaylistBackground = 0x100000C8, kPlaylistBar = 0x100000C9,
                        kPlaylistAdd = 0x100000CA, kPlaylistDelete = 0x100000CB,
                        kPlaylistClose = 0x100000CC, kPlaylistCounts = 0x100000C7;

// Defog window; per pane: zoom in, zoom out, fit, level slider, level text.
constexpr std::uint32_t kDefogWindow = 0x1000006F, kDefogSave = 0x1000006C,
                        kDefogPrint = 0x1000006D, kDefogClose = 0x1000006E, kDefogTop = 0x10000065,
                        kDefogLeft = 0x10000066, kDefogCentre = 0x10000067,
                        kDefogRight = 0x10000068, kDefogBottom = 0x10000069,
                        kDefogPane1 = 0x1000006A, kDefogPane2 = 0x1000006B;
// Index 0 is the first pane and 1 the second. The distance between the two differs, 3 for the zoom
// and fit ids but 2 for slider and level, so index the arrays and do not add an offset.
constexpr std::uint32_t kDefogZoomIn[2] = {0x10000070, 0x10000073},
                        kDefogZoomOut[2] = {0x10000071, 0x10000074},
                        kDefogFit[2] = {0x10000072, 0x10000075},
                        kDefogSlider[2] = {0x10000076, 0x10000078},
                        kDefogLevel[2] = {0x10000077, 0x10000079};

}  // namespace kavrin::skin_id
