#pragma once

// The program's version and its support addresses, set by the build: the about panel shows them.
#ifndef TRAPELLA_VERSION
#error "TRAPELLA_VERSION comes from the project's version in CMakeLists.txt"
#endif
#ifndef TRAPELLA_SUPPORT_URL
#define TRAPELLA_SUPPORT_URL "https://trapella.example.org/"
#endif
#ifndef TRAPELLA_SUPPORT_MAIL
#define TRAPELLA_SUPPORT_MAIL "support@trapella.example.org"
#endif

namespace app {
inline constexpr const char* Version = TRAPELLA_VERSION;
inline constexpr const char* SupportUrl = TRAPELLA_SUPPORT_URL;
inline constexpr const char* SupportMail = TRAPELLA_SUPPORT_MAIL;
}  // namespace app
