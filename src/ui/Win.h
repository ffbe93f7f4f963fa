#pragma once
// The one place the ui layer includes Windows: Unicode API, no min/max macros.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace ui {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view text);

}  // namespace ui
