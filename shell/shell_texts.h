#pragma once
// The fixed names and texts of start and shutdown; everything else the user reads comes from
// the resource library's string tables.
namespace kavrin {

inline constexpr char kInstanceName[] = "Ardentia";
inline constexpr char kMainWindowTitle[] = "Ardentia";
inline constexpr char kResourceLibraryName[] = "KavrinRes.dll";

inline constexpr char kTextUninstall[] = "언인스톨을 위해\n실행된 프로그램을 종료합니다.";
inline constexpr char kTextAlreadyRunning[] = "이미 실행 중 입니다.";
inline constexpr char kTextLoadLibraryFailed[] = "Load KavrinRes.dll fail!!";

// Ids of the program's own resources.
inline constexpr int IDR_MAINFRAME = 128;  // the icon
inline constexpr int IDS_OLE_INIT_FAILED = 100;

}  // namespace kavrin
