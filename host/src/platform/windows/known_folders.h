#pragma once
// The person's own folders for the host's files: data that stays (remembered commands, the web
// view's profile) and a cache that may be thrown away.

#include <filesystem>

namespace quorix {

enum class UserFolder {
    // %APPDATA% (roaming): settings the person expects on every computer they sign in to.
    Data,
    // %LOCALAPPDATA%: this computer only; caches belong here.
    Cache,
};

// The folder itself, not the application's folder inside it; empty when the system cannot
// name it (no profile loaded).
std::filesystem::path user_folder(UserFolder which);

}
