// Leak-checker suppressions for libraries that keep process-lifetime state: fontconfig's
// parsed configuration and the D-Bus connection SDL's X11 video opens. Used only by
// sanitizer builds, which look this function up by name.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
