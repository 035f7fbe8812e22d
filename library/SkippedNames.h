#pragma once

#include <string_view>

namespace library {

// What a scan of the library leaves out: hidden entries, and the folders a browser saves a page's files in
// ("…_files") and backup folders ("…_bak").
inline bool isHiddenName(std::string_view name)
{
    return name.starts_with('.');
}

inline bool isSkippedFolderName(std::string_view name)
{
    return name.ends_with("_files") || name.ends_with("_bak");
}

} // namespace library
