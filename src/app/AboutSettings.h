#pragma once

// The support addresses of the about panel, set by the build.
#ifndef TRAPELLA_SUPPORT_URL
#define TRAPELLA_SUPPORT_URL "https://trapella.example.org/"
#endif
#ifndef TRAPELLA_SUPPORT_MAIL
#define TRAPELLA_SUPPORT_MAIL "support@trapella.example.org"
#endif

namespace app {
inline constexpr const char* SupportUrl = TRAPELLA_SUPPORT_URL;
inline constexpr const char* SupportMail = TRAPELLA_SUPPORT_MAIL;
}  // namespace app
