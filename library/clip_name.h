#pragma once
// Which file names are recordings, and what a name tells: start time, container, kind.
#include <cstdint>
#include <string>
#include <string_view>

#include "library/string_ids.h"  // kind label ids (header only, no window code)

namespace kavrin {

// Kind bits of ClipRecord::flags; NO_DURATION shares the word.
constexpr int KIND_NORMAL = 0x02;
constexpr int KIND_EVENT = 0x04;
constexpr int KIND_MANUAL = 0x08;
constexpr int KIND_PARKING = 0x10;
constexpr int NO_DURATION = 0x80;
constexpr int KIND_ALL = 127;

constexpr int CONTAINER_AVI = 3;
constexpr int CONTAINER_MOV = 2;

struct ClipName {
  int container = 0;
  int kind = 0;  // one kind bit
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Text after the last "/" of the path; empty when the path has no "/".
std::string_view FileNameOf(std::string_view path);
// Everything before the last "/" (the folder), empty when there is none.
std::string_view FolderOf(std::string_view path);
std::string LowerAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Applies the name rules to the file name of `path`; true when it names a clip.
bool ParseClipName(std::string_view path, ClipName* out);

// The recorder marks files it did not close with "_EXIT" (exact case) in the name.
bool IsInterruptedName(std::string_view path);
// The path with "_EXIT" and all after it, inside the file name, replaced by "_RCVR.AVI";
// empty when the file name has no "_EXIT".
std::string RepairedName(std::string_view path);

// The other camera's file of a MOV pair: the last "2" of the path turned into "1";
// empty when the path has no "2".
std::string MovPartnerPath(std::string_view path);

// Playlist texts.
std::string StartTimeText(int year, int month, int day, int hour, int minute, int second);
std::string DurationText(int flags, int total_frames, int container, int first_stream_rate);
// First kind bit in the order 0x02, 0x04, 0x08, 0x10; 0 when none.
int FirstKindBit(int flags);
int KindLabelStringId(int flags);       // 0 when the flags carry no kind
const char* KindCountLabel(int flags);  // fixed labels of the counts line
// The kind label in a language, for when the resource library lacks it.
const char* KindLabelText(int flags, std::uint16_t language_id);
const char* KindName(int flags);  // "normal", "event", "manual", "parking" or ""

}  // namespace kavrin
