# Imported targets for the whole stack, found once so every subsystem links the same way.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# Volume labels where udev made no by-label links.
pkg_check_modules(BLKID REQUIRED IMPORTED_TARGET GLOBAL blkid)
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs)
find_package(CLI11 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

add_library(kavrin_ffmpeg INTERFACE)
target_link_libraries(kavrin_ffmpeg INTERFACE PkgConfig::FFMPEG)
add_library(kavrin_sdl INTERFACE)
target_link_libraries(kavrin_sdl INTERFACE PkgConfig::SDL2 PkgConfig::SDL2TTF)
# The codecs (some 140 libraries) apart: only code that reads or writes picture files
# links them.
add_library(kavrin_opencv INTERFACE)
target_link_libraries(kavrin_opencv INTERFACE opencv_core opencv_imgproc)
target_include_directories(kavrin_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
add_library(kavrin_opencv_imgcodecs INTERFACE)
target_link_libraries(kavrin_opencv_imgcodecs INTERFACE kavrin_opencv opencv_imgcodecs)

# wxWidgets through wx-config. Its webview library (and with it the web engine's some 80
# libraries) apart: only the map's browser module links it.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base net)
set(kavrin_wx_libraries ${wxWidgets_LIBRARIES})
list(FILTER kavrin_wx_libraries EXCLUDE REGEX "webview")
set(kavrin_wx_webview_libraries ${wxWidgets_LIBRARIES})
list(FILTER kavrin_wx_webview_libraries INCLUDE REGEX "webview")
add_library(kavrin_wx INTERFACE)
target_compile_definitions(kavrin_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(kavrin_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_include_directories(kavrin_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_link_libraries(kavrin_wx INTERFACE ${kavrin_wx_libraries} PkgConfig::GTK3 PkgConfig::X11)
add_library(kavrin_wx_webview INTERFACE)
target_link_libraries(kavrin_wx_webview INTERFACE kavrin_wx ${kavrin_wx_webview_libraries})

# Local map tile files (MBTiles) are SQLite databases.
find_package(SQLite3 REQUIRED)

if(KAVRIN_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KAVRIN_BENCH)
  find_package(benchmark REQUIRED)
endif()
