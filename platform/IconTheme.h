#pragma once
class QIcon;

namespace platform {

// The icon theme that the suite's setup installs: used when the desktop
// names no theme of its own.
inline constexpr const char* kInstalledIconTheme = "Adwaita";

// Makes named icons findable: when the desktop gives no icon theme (none,
// or only the bare base theme "hicolor", which holds no action icons) the
// installed theme is taken, and where the platform names no icon folders
// the system's data folders are searched. Safe to call more than once.
void EnsureIconTheme();

// The icon of a freedesktop icon name ("document-open") in the theme in
// use; a null icon when the theme has none of that name.
QIcon ThemeIcon(const char* name);

} // namespace platform
