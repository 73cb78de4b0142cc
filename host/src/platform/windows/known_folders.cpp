/*
 * Asks the shell for the roaming or local application-data folder, creating it when the profile
 * lacks one.
 */
#include "platform/windows/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace quorix {

std::filesystem::path user_folder(UserFolder which)
{
    const KNOWNFOLDERID& id = which == UserFolder::Data ? FOLDERID_RoamingAppData : FOLDERID_LocalAppData;
    wchar_t* path = nullptr;
    // KF_FLAG_CREATE: a new profile may not have the folder yet.
    HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path);
    std::filesystem::path folder;
    if (SUCCEEDED(result) && path)
        folder = std::filesystem::path(path);
    // The returned buffer must be freed even on failure; freeing a null pointer does nothing.
    CoTaskMemFree(path);
    return folder;
}

}
